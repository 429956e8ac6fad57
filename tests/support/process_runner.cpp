/*
 * Runs a child program synchronously and collects its exit state and output, and can tie a child's
 * life to this process.
 */
#include "support/process_runner.h"

#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>

#include <sys/prctl.h>
#endif

namespace hv::test {

void endsWithThisProcess(QProcess &process)
{
#ifdef Q_OS_LINUX
    // The modifier runs in the child between fork and exec, so it must be set before the process
    // starts.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process)
#endif
}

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
    // The limit applies to the start and to the run separately: with 30000 ms, a call may wait
    // nearly twice that.
    if (!process.waitForStarted(options.timeoutMs)) {
        return result;
    }
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        // Lets the killed child be reaped; what it wrote until then is still returned below.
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
