#include "mainwindow/font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace tarnwick {
namespace {

struct Reading {
    std::once_flag read;
    std::jthread reader;
    bool handedOver = false;  // to Qt, by the window's first font
    ~Reading() {
        if (reader.joinable()) {
            reader.join();
            if (!handedOver) {
                // The program ended before its window asked for a font (an option it refused,
                // say): the configuration is nobody's, so it goes with the program.
                FcFini();
            }
        }
    }
};

Reading& TheReading() {
    static Reading reading;
    return reading;
}

void ReadOnce(Reading& reading) {
    // Qt's own FcInit later finds the configuration made; one that came first would make a
    // second, so the window waits for this one.
    std::call_once(reading.read, [] { FcInit(); });
}

}  // namespace

void StartReadingFontConfiguration() {
    Reading& reading = TheReading();
    if (!reading.reader.joinable()) {
        reading.reader = std::jthread([&reading] { ReadOnce(reading); });
    }
}

void FinishReadingFontConfiguration() {
    Reading& reading = TheReading();
    if (reading.reader.joinable() && !reading.handedOver) {
        // On a busy machine the new thread may not have had a processor yet: then the reading is
        // done here at once rather than after it gets one, and the thread finds it done.
        ReadOnce(reading);
        reading.handedOver = true;  // from here on the configuration is Qt's
    }
}

}  // namespace tarnwick
