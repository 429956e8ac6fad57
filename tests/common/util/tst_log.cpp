/*
 * Checks what the logger writes: a prefix with file, line and function of the caller, then the
 * message. Most tests hold a DebugPrintCapture while they log and then read its lines, so the
 * capture has to be created before the call. The error table stores whole calls, one for each kind
 * of argument, and runs them later under a capture. The last test leaves the capture aside and
 * swaps the sink and Qt's message handler itself, putting both back before its final checks.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include <QTest>
#include <QVariantMap>

#include "common/util/log.h"
#include "support/debug_print_capture.h"

using namespace Qt::StringLiterals;

using LogCall = std::function<void()>;
// Needed for a table column of this type; it has to stand at global scope, ahead of the first use
// in addColumn.
Q_DECLARE_METATYPE(LogCall)

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state. The test
// that uses it clears it first.
QStringList qtMessages;

void collectQtMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    qtMessages.append(message);
}

} // namespace

class TestLog final : public QObject
{
    Q_OBJECT

private slots:
    void prefixNamesTheCaller()
    {
        const hv::test::DebugPrintCapture capture;
        // The log call must stay on the very next line; even a comment or blank line in between
        // would make the expected number wrong.
        const int line = __LINE__ + 1;
        hv::log.info(u"fetchAccountLink"_s);
        QCOMPARE(capture.lines().size(), 1);
        const QString text = capture.lines().constFirst();
        QVERIFY2(text.startsWith(QString::fromUtf8(__FILE__) + u':' + QString::number(line) + u':'), qPrintable(text));
        QVERIFY2(text.contains(u"prefixNamesTheCaller"), qPrintable(text));
        QVERIFY2(text.endsWith(u") fetchAccountLink"), qPrintable(text));
    }

    void emptyMessageGivesPrefixAndOneBlank()
    {
        const hv::test::DebugPrintCapture capture;
        hv::log.debug(QString());
        QCOMPARE(capture.lines().size(), 1);
        const QString text = capture.lines().constFirst();
        QVERIFY(text.startsWith(QString::fromUtf8(__FILE__)));
        // The blank comes straight after the closing bracket and ends the line, so exactly one is
        // written even for a null string.
        QVERIFY(text.endsWith(u") "));
    }

    void noFrameGivesTheBareMessage()
    {
        const hv::test::DebugPrintCapture capture;
        hv::log.info(u"bare"_s, std::source_location());
        QCOMPARE(capture.lines(), QStringList{u"bare"_s});
    }

    void error_data()
    {
        QTest::addColumn<LogCall>("call");
        QTest::addColumn<QStringList>("expected");
        // Marks arguments without a message text: the call is valid but writes no line.
        const auto none = QStringList();
        QTest::newRow("QString") << LogCall([] { hv::log.error(u"text"_s); }) << QStringList{u"text"_s};
        QTest::newRow("char literal") << LogCall([] { hv::log.error("literal"); }) << QStringList{u"literal"_s};
        QTest::newRow("utf-16 literal") << LogCall([] { hv::log.error(u"ログ"); }) << QStringList{u"ログ"_s};
        QTest::newRow("std::string") << LogCall([] { hv::log.error(std::string("standard")); })
                                     << QStringList{u"standard"_s};
        QTest::newRow("exception") << LogCall([] { hv::log.error(std::runtime_error("boom")); })
                                   << QStringList{u"boom"_s};
        QTest::newRow("exception_ptr") << LogCall([] {
            hv::log.error(std::make_exception_ptr(std::invalid_argument("bad")));
        }) << QStringList{u"bad"_s};
        QTest::newRow("number") << LogCall([] { hv::log.error(42); }) << none;
        QTest::newRow("map") << LogCall([] { hv::log.error(QVariantMap{{u"k"_s, 1}}); }) << none;
        // What is thrown need not derive from std::exception; an int has no what(), so nothing is
        // logged.
        QTest::newRow("thrown number") << LogCall([] { hv::log.error(std::make_exception_ptr(7)); }) << none;
        // A null exception_ptr must not be rethrown, so it has to be told apart before its content
        // is looked at.
        QTest::newRow("empty exception_ptr") << LogCall([] { hv::log.error(std::exception_ptr()); }) << none;
    }

    void error()
    {
        QFETCH(LogCall, call);
        QFETCH(QStringList, expected);
        const hv::test::DebugPrintCapture capture;
        call();
        // QCOMPARE returns from the test on a mismatch, which keeps at(i) below within range.
        QCOMPARE(capture.lines().size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString line = capture.lines().at(i);
            QVERIFY2(line.startsWith(QString::fromUtf8(__FILE__)), qPrintable(line));
            // The blank is the one after the prefix, so the text must be the whole message and not
            // just the tail of a longer word.
            QVERIFY2(line.endsWith(u' ' + expected.at(i)), qPrintable(line));
        }
    }

    void debugPrintWritesWithoutPrefix()
    {
        const hv::test::DebugPrintCapture capture;
        hv::debugPrint(u"Start periodic timer"_s);
        QCOMPARE(capture.lines(), QStringList{u"Start periodic timer"_s});
    }

    void discardingSinkWritesNothing()
    {
        qtMessages.clear();
        const QtMessageHandler previousHandler = qInstallMessageHandler(collectQtMessage);
        // The default sink passes lines on to Qt's message handler, which is why the handler was
        // installed first. The old sink is kept to be restored.
        hv::DebugPrintSink previous = hv::setDebugPrintSink(hv::defaultDebugPrintSink());
        hv::log.error(u"shown"_s);
        QVERIFY(!hv::isDebugPrintDiscarding());

        // An empty sink means discard, and the logger can be asked whether that is so.
        hv::setDebugPrintSink({});
        QVERIFY(hv::isDebugPrintDiscarding());
        hv::log.debug(u"hidden"_s);
        hv::log.error(std::runtime_error("hidden"));
        hv::debugPrint(u"hidden"_s);

        hv::setDebugPrintSink(std::move(previous));
        qInstallMessageHandler(previousHandler);
        // Four calls were made and one arrived: the line logged before the sink was emptied.
        QCOMPARE(qtMessages.size(), 1);
        QVERIFY(qtMessages.constFirst().endsWith(u" shown"));
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
