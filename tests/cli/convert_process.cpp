#include "convert_process.h"

#include <QProcess>

namespace tarnwick {

ConvertRun RunConvert(const QStringList& args, const ConvertSetup& setup) {
    QProcess process;
    if (!setup.outputFile.isEmpty()) {
        process.setStandardOutputFile(setup.outputFile,
                                      setup.appendOutput ? QIODevice::Append : QIODevice::Truncate);
    }
    if (setup.inChild) {
        process.setChildProcessModifier(setup.inChild);
    }
    process.start(TARNWICK_CONVERT, args);
    ConvertRun run;
    if (!process.waitForStarted()) {
        return run;
    }
    process.write(setup.input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    return run;
}

}  // namespace tarnwick
