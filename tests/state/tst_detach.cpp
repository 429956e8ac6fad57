/*
 * Checks that hv::detach logs one line when the detached task fails with a standard exception, and
 * none when it succeeds or throws something else. The task step() ends as told once its gate is
 * open, so opening the gate before or after the detach call makes it end within the call or later.
 */
#include <stdexcept>

#include <QTest>

#include "state/detach.h"
#include "support/debug_print_capture.h"
#include "support/gate.h"

using namespace Qt::StringLiterals;

namespace {

enum class Outcome { success, standardError, otherError };

QCoro::Task<int> step(hv::test::Gate &gate, Outcome outcome)
{
    co_await gate;
    switch (outcome) {
    case Outcome::success:
        break;
    case Outcome::standardError:
        throw std::runtime_error("update failed");
    case Outcome::otherError:
        throw 7;
    }
    co_return 1;
}

} // namespace

// Lets the test table carry an Outcome; the macro has to stand at global scope.
Q_DECLARE_METATYPE(Outcome)

class TestDetach final : public QObject
{
    Q_OBJECT

private slots:
    void logsAFailureOnce_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("suspends");
        QTest::addColumn<int>("lines");
        QTest::newRow("fails at once") << Outcome::standardError << false << 1;
        QTest::newRow("fails later") << Outcome::standardError << true << 1;
        QTest::newRow("succeeds later") << Outcome::success << true << 0;
        QTest::newRow("throws a non-exception") << Outcome::otherError << true << 0;
    }

    void logsAFailureOnce()
    {
        QFETCH(Outcome, outcome);
        QFETCH(bool, suspends);
        QFETCH(int, lines);
        const hv::test::DebugPrintCapture capture;
        hv::test::Gate gate;
        if (!suspends) {
            gate.open();
        }
        // Holds only while the detach call is on the very next line, so nothing may be inserted
        // between the two.
        const int callerLine = __LINE__ + 1;
        hv::detach(step(gate, outcome));
        if (suspends) {
            QVERIFY(capture.lines().isEmpty());
            // The line is written inside open(), so no event-loop turn is needed before counting.
            gate.open();
        }
        QCOMPARE(capture.lines().size(), lines);
        if (lines > 0) {
            const QString line = capture.lines().constFirst();
            // The frame is the code that detached the task, not the detach helper.
            QVERIFY2(line.startsWith(QString::fromUtf8(__FILE__) + u':' + QString::number(callerLine) + u':'),
                     qPrintable(line));
            QVERIFY2(line.endsWith(u" update failed"), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestDetach)
#include "tst_detach.moc"
