// The real program in temporary install folders.
#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "support/install_layout.h"
#include "support/process_runner.h"

using namespace Qt::StringLiterals;

using hv::test::InstallLayout;
using hv::test::ProcessOptions;
using hv::test::runProcess;

namespace {

// The paths are compiled in through macros, so the tests start the built program and modules
// without searching for them.
const QString kHovanta = QStringLiteral(HV_HOVANTA);
const QString kProbeApp = QStringLiteral(HV_PROBE_APP);

// Whether the process catches SIGTERM, from its signal masks in /proc.
bool catchesTermination(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    // An unreadable status counts as not catching; the caller asks again until its time runs out.
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            // The mask is hexadecimal after the seven characters of the key, and signal n has bit
            // n - 1. SIGTERM is 15 on Linux, so bit 14 is tested, which is 0x4000.
            const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (caught & (1ULL << (SIGTERM - 1))) != 0;
        }
    }
    return false;
}

QStringList probeLines(const QByteArray &output, const QString &key)
{
    QStringList values;
    // The equals sign is part of the prefix, so asking for "arg" does not also pick up the "argc"
    // line.
    const QString prefix = u"probe: "_s + key + QLatin1Char('=');
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(prefix)) {
            values.append(text.mid(prefix.size()));
        }
    }
    return values;
}

} // namespace

class TestRunnerProcess final : public QObject
{
    Q_OBJECT

private slots:
    void exitCodes_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("exitCode");
        // The module column has three meanings: an empty string installs no module, the word
        // "garbage" installs a text file in its place, and anything else is the path of a module
        // to install.
        QTest::newRow("no data folder") << QString() << 1;
        QTest::newRow("not a library") << u"garbage"_s << 1;
        QTest::newRow("no entry point") << QStringLiteral(HV_NO_ENTRY_APP) << 1;
        QTest::newRow("probe closes the window") << kProbeApp << 0;
    }

    void exitCodes()
    {
        QFETCH(QString, module);
        QFETCH(int, exitCode);
        const bool garbage = module == QLatin1String("garbage");
        InstallLayout layout(kHovanta, module.isEmpty() || garbage ? std::nullopt : std::optional(module));
        QVERIFY(layout.isValid());
        if (garbage) {
            QVERIFY(layout.writeAppModule("this is not a shared library"));
        }
        const auto result = runProcess(layout.programPath(), {}, {.workingDirectory = layout.folder()});
        // Checked before the exit code, which says nothing about a program that did not finish;
        // the program's error output explains the failure.
        QVERIFY2(result.finished, result.standardError.constData());
        QCOMPARE(result.exitCode, exitCode);
    }

    void decoyInTheWorkingDirectoryIsIgnored()
    {
        InstallLayout layout(kHovanta, std::nullopt);
        // The decoy is a complete install with a working module. Were it picked up through the
        // working directory, the probe would print its lines and the exit code would be 0.
        InstallLayout decoy(kHovanta, kProbeApp);
        QVERIFY(layout.isValid() && decoy.isValid());
        const auto result = runProcess(layout.programPath(), {}, {.workingDirectory = decoy.folder()});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QVERIFY(probeLines(result.standardOutput, u"argc"_s).isEmpty());
    }

    void startedAloneFromRootExitsWithOne()
    {
        InstallLayout layout(kHovanta, std::nullopt);
        QVERIFY(layout.isValid());
        const auto result = runProcess(layout.programPath(), {}, {.workingDirectory = QDir::rootPath()});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
    }

    void argumentsReachTheEntryNotQt()
    {
        InstallLayout layout(kHovanta, kProbeApp);
        QVERIFY(layout.isValid());
        // Qt's application object takes options such as -platform and -stylesheet for itself, and
        // a bogus platform would stop the program at its start. All five must reach the entry
        // unchanged, and the program's name is not counted.
        const QStringList arguments{u"-platform"_s, u"bogus"_s, u"-stylesheet"_s, u"/nonexistent"_s, u"a"_s};
        const auto result = runProcess(layout.programPath(), arguments, {.workingDirectory = layout.folder()});
        QVERIFY2(result.finished, result.standardError.constData());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(probeLines(result.standardOutput, u"argc"_s), QStringList{u"5"_s});
        QCOMPARE(probeLines(result.standardOutput, u"arg"_s), arguments);
        QCOMPARE(probeLines(result.standardOutput, u"title"_s), QStringList{u"KIVO Nure"_s});
    }

    void frameFollowsTheScale_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("frame");
        // The frame is expected in device pixels: the logical 1920 by 1080 times the scale, so
        // 1.25 gives 2400 by 1350 and 1.5 gives 2880 by 1620.
        QTest::newRow("1") << u"1"_s << u"0,0,1920,1080"_s;
        QTest::newRow("1.25") << u"1.25"_s << u"0,0,2400,1350"_s;
        QTest::newRow("1.5") << u"1.5"_s << u"0,0,2880,1620"_s;
    }

    void frameFollowsTheScale()
    {
        QFETCH(QString, scale);
        QFETCH(QString, frame);
        InstallLayout layout(kHovanta, kProbeApp);
        QVERIFY(layout.isValid());
        ProcessOptions options{.workingDirectory = layout.folder()};
        // Qt reads the factor as the program starts, so it has to be in the child's environment
        // beforehand.
        options.environment.insert(u"QT_SCALE_FACTOR"_s, scale);
        const auto result = runProcess(layout.programPath(), {}, options);
        QVERIFY2(result.finished, result.standardError.constData());
        QCOMPARE(probeLines(result.standardOutput, u"frame"_s), QStringList{frame});
    }

    // Asked to end from outside, the program closes its window and ends as a user's close ends it.
    void aTerminationRequestEndsTheProgramNormally()
    {
#ifndef Q_OS_LINUX
        QSKIP("the caught signals are read from /proc, on Linux");
#else
        // This module does not close its window by itself, unlike the probe, so the program runs
        // on until it is asked to end.
        InstallLayout layout(kHovanta, QStringLiteral(HV_LATE_ROOT_APP));
        QVERIFY(layout.isValid());
        QProcess program;
        program.setWorkingDirectory(layout.folder());
        program.start(layout.programPath(), {});
        QVERIFY(program.waitForStarted());
        // Sent before the program catches it, the request would end the process by the signal's default.
        QVERIFY(QTest::qWaitFor([&program] { return catchesTermination(program.processId()); }, 30000));
        // Sends SIGTERM on Unix, the signal whose handler was waited for above.
        program.terminate();
        QVERIFY(program.waitForFinished(60000));
        // A process killed by a signal is reported as a crash exit, so this tells a handled
        // request from the signal's default action.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
#endif
    }

    // The cipher library is loaded by the offline login's first hash, not with the module at every start.
    void moduleLeavesTheCipherLibraryUnloaded()
    {
#ifndef Q_OS_LINUX
        QSKIP("the module's libraries are listed with ldd, on Linux");
#else
        const QString ldd = QStandardPaths::findExecutable(u"ldd"_s);
        if (ldd.isEmpty()) {
            QSKIP("no ldd");
        }
        // The listing holds what the loader brings in with the module, also through other
        // libraries. A library opened later at run time does not appear in it.
        const auto result = runProcess(ldd, {QStringLiteral(HV_APP)});
        QVERIFY2(result.finished && result.exitCode == 0, result.standardError.constData());
        // The listing is the module's: the libraries it does link are in it.
        QVERIFY2(result.standardOutput.contains("libQt6Widgets"), result.standardOutput.constData());
        // Fails as soon as the module, or a library it links, depends on libcrypto directly.
        QVERIFY2(!result.standardOutput.contains("libcrypto"), result.standardOutput.constData());
#endif
    }
};

// No GUI application is needed here, since the windows belong to the child processes.
QTEST_GUILESS_MAIN(TestRunnerProcess)
#include "tst_runner_process.moc"
