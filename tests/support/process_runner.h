#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace hv::test {

struct ProcessResult {
    int exitCode = -1;
    bool finished = false; // false when it crashed, could not start or ran out of time
    QByteArray standardOutput;
    QByteArray standardError;
};

struct ProcessOptions {
    QString workingDirectory;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int timeoutMs = 30000;
};

// Runs a program to its end under a time limit; a program still running then is killed.
ProcessResult runProcess(const QString &program, const QStringList &arguments, const ProcessOptions &options = {});

// A child started by `process` ends with this process, also when it aborts and runs no destructor (a failed
// check of the sanitizers, a crash), so that no development server keeps its ports for the next tests. Linux
// only; elsewhere the destructors stop the children.
void endsWithThisProcess(QProcess &process);

} // namespace hv::test
