#include "support/process_runner.h"

#include <QProcess>

namespace hv::test {

ProcessResult runProcess(const QString &program, const QStringList &arguments, const ProcessOptions &options)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(options.environment);
    if (!options.workingDirectory.isEmpty()) {
        process.setWorkingDirectory(options.workingDirectory);
    }
    process.start();
    ProcessResult result;
    if (!process.waitForStarted(options.timeoutMs)) {
        return result;
    }
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    } else {
        result.finished = process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace hv::test
