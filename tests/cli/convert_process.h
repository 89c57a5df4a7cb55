#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "support/io_faults.h"

namespace tarnwick {

struct ConvertRun {
    int exitCode = -1;  // -1 when it did not exit normally, or did not finish at all
    QByteArray out;
    QByteArray err;
};

struct InjectedFailure {
    IoStep step;
    int errnum;
    int fd = -1;
};

struct ConvertSetup {
    QByteArray input = {};               // standard input
    QString inputFile = {};              // standard input comes from here instead when set
    QString outputFile = {};             // standard output goes here when set, else it is captured
    bool appendOutput = false;           // to outputFile, as the shell's >> does
    std::function<void()> inChild = {};  // runs in the child before the converter starts
    std::optional<InjectedFailure> failure = {};  // for the converter, as InjectFailure gives
    int timeoutMs = 60000;                        // then the converter is killed and the run fails
};

// For inChild: the converter runs as nobody, with nobody's group only (exits 3 if it cannot).
void AsNobody();

// Runs tarnwick-convert with the arguments and waits for it.
ConvertRun RunConvert(const QStringList& args, const ConvertSetup& setup = {});

}  // namespace tarnwick
