#include "mainwindow/font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace tarnwick {
namespace {

struct Reading {
    std::jthread reader;
    ~Reading() {
        if (reader.joinable()) {
            reader.join();
            // The program ended before its window asked for a font (an option it refused, say):
            // the configuration is nobody's, so it goes with the program.
            FcFini();
        }
    }
};

Reading& TheReading() {
    static Reading reading;
    return reading;
}

}  // namespace

void StartReadingFontConfiguration() {
    if (!TheReading().reader.joinable()) {
        // Qt's own FcInit later finds the configuration made; one that came first would make a
        // second, so the window waits for this one.
        TheReading().reader = std::jthread([] { FcInit(); });
    }
}

void FinishReadingFontConfiguration() {
    if (TheReading().reader.joinable()) {
        TheReading().reader.join();  // from here on the configuration is Qt's
    }
}

}  // namespace tarnwick
