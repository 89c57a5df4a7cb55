/*
 * Runs the converter as a child process and returns its exit code and captured output. RunConvert
 * sets the redirections and the child hook before it starts the command, then feeds standard
 * input, waits and collects. AsNobody is such a hook, run in the child before the converter
 * replaces it.
 */
#include "convert_process.h"

#include <QProcess>

#include <grp.h>
#include <unistd.h>

namespace tarnwick {

void AsNobody() {
    constexpr uid_t kNobody = 65534;
    // Groups go first and the user last: after setuid the process lacks the privilege to change
    // the other two.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(3);
    }
}

ConvertRun RunConvert(const QStringList& args, const ConvertSetup& setup) {
    QProcess process;
    if (!setup.inputFile.isEmpty()) {
        process.setStandardInputFile(setup.inputFile);
    }
    if (!setup.outputFile.isEmpty()) {
        process.setStandardOutputFile(setup.outputFile,
                                      setup.appendOutput ? QIODevice::Append : QIODevice::Truncate);
    }
    if (setup.inChild) {
        process.setChildProcessModifier(setup.inChild);
    }
    if (setup.failure) {
        process.start(TARNWICK_WITH_FAILURE,
                      QStringList{QString::number(static_cast<int>(setup.failure->step)),
                                  QString::number(setup.failure->errnum),
                                  QString::number(setup.failure->fd), TARNWICK_CONVERT} +
                          args);
    } else {
        process.start(TARNWICK_CONVERT, args);
    }
    ConvertRun run;
    if (!process.waitForStarted()) {
        return run;
    }
    // Closing the channel gives the converter its end of input, also when setup.input is empty.
    if (setup.inputFile.isEmpty()) {
        process.write(setup.input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(setup.timeoutMs)) {
        // A converter that hangs must fail the case, not pass for one that printed nothing.
        process.kill();
        process.waitForFinished();
        run.err = "tarnwick-convert did not finish in time";
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // After a crash exitCode keeps its -1, while out and err still hold what was printed.
    if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    return run;
}

}  // namespace tarnwick
