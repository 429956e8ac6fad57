#pragma once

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

} // namespace hv::test
