// The first-time fill of the real program under Xvfb against the development server with a large block
// archive: a sign-in fills everything and opens the map; "キャンセル" mid-fill returns to the login screen; a
// program closed or killed mid-fill never counts the database as filled, and the next sign-in fills it again.
#include <QJsonObject>
#include <QTest>

#include "support/end_to_end_rig.h"
#include "support/process_runner.h"

using namespace Qt::StringLiterals;
using hv::test::EndToEndRig;

namespace {

constexpr int kBlockRows = 200000;

QString shot(const QString &name)
{
    return QStringLiteral(HV_SCREENSHOTS) + u'/' + name + u".png"_s;
}

QJsonObject stall(const QString &path)
{
    return {{u"path"_s, path}, {u"action"_s, u"stall"_s}};
}

QJsonObject delay(const QString &path, int ms)
{
    return {{u"path"_s, path}, {u"action"_s, u"delay"_s}, {u"ms"_s, ms}, {u"times"_s, 1}};
}

} // namespace

class TestFirstFillEndToEnd final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EndToEndRig> _rig;

    bool filled() { return _rig->preferences().value(u"did_setup_local_db"_s) == QJsonValue(true); }
    // A session ends with its role; the login screen is what remains.
    bool signedOut() { return !_rig->preferences().contains(u"role"_s); }

    qint64 storedBlocks()
    {
        QStringList parts;
        for (int part = 1; part <= 5; ++part) {
            parts << u"(SELECT count(*) FROM \"Block1Part%1\")"_s.arg(part);
        }
        const hv::test::ProcessResult result =
            hv::test::runProcess(u"sqlite3"_s, {_rig->storeFile(), u"SELECT "_s + parts.join(u" + "_s)});
        return result.finished && result.exitCode == 0 ? result.standardOutput.trimmed().toLongLong() : -1;
    }

    int requestsTo(const QString &part) { return static_cast<int>(_rig->loggedRequests().filter(part).size()); }

    void startFresh()
    {
        _rig = std::make_unique<EndToEndRig>(QStringLiteral(HV_HOVANTA), QStringLiteral(HV_DEVSERVER));
        QVERIFY2(_rig->startDisplay(), qPrintable(_rig->lastError()));
        QVERIFY2(_rig->startDevServer({u"--block-rows"_s, QString::number(kBlockRows)}), qPrintable(_rig->lastError()));
        QVERIFY2(_rig->startProgram(), qPrintable(_rig->lastError()));
        // A token that an earlier case left in the keyring opens the map, which ends the session at once on
        // this empty profile; the login screen follows.
        waitForTheLoginScreen();
    }

    void waitForTheLoginScreen()
    {
        QVERIFY2(_rig->waitForShown(u"loginPage"_s), qPrintable(_rig->lastError()));
        QVERIFY2(_rig->waitForGone(u"mapPage"_s), qPrintable(_rig->lastError()));
        QVERIFY2(_rig->waitUntilSettled(), qPrintable(_rig->lastError()));
    }

    // Signs in and waits for the fill to end, then checks that every block arrived.
    void signInAndFill()
    {
        waitForTheLoginScreen(); // it replaces the map
        QVERIFY2(_rig->signInWithDemoAccount(), qPrintable(_rig->lastError()));
        if (!QTest::qWaitFor([this] { return filled(); }, EndToEndRig::kLimitMs)) {
            _rig->screenshot(shot(u"fill_stuck"_s));
            QFAIL(qPrintable(u"the fill did not end; the server saw:\n"_s + _rig->loggedRequests().join(u'\n')));
        }
        QVERIFY2(storedBlocks() >= kBlockRows, qPrintable(QString::number(storedBlocks())));
    }

private slots:
    void init()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on the bus of with_keyring.sh");
        startFresh();
    }

    void cleanup()
    {
        if (!_rig) {
            return;
        }
        const bool ended = _rig->end();
        const QString fault = _rig->lastError();
        _rig.reset();
        QVERIFY2(ended, qPrintable(fault));
    }

    void aSignInFillsEverythingAndTheDialogOpensTheMap()
    {
        QVERIFY(_rig->addFault(delay(u"/heli/api/v1/cautions/diff"_s, 3000)));
        QVERIFY2(_rig->signInWithDemoAccount(), qPrintable(_rig->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(u"/cautions/diff"_s) > 0, EndToEndRig::kLimitMs);
        QVERIFY(_rig->screenshot(shot(u"fill_running"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(filled(), EndToEndRig::kLimitMs);
        QVERIFY2(_rig->waitForShown(u"SetupLocalDbPage/finishedCheckImage"_s), qPrintable(_rig->lastError()));
        QVERIFY2(_rig->waitUntilSettled(), qPrintable(_rig->lastError())); // the done state paints
        QVERIFY(_rig->screenshot(shot(u"fill_done"_s)));
        QVERIFY2(storedBlocks() >= kBlockRows, qPrintable(QString::number(storedBlocks())));

        QVERIFY(_rig->pressKey(u"Return"_s)); // "閉じる" holds the focus
        QVERIFY2(_rig->waitForGone(u"SetupLocalDbPage"_s), qPrintable(_rig->lastError()));
        QVERIFY2(_rig->waitForShown(u"mapPage"_s) && _rig->waitUntilSettled(), qPrintable(_rig->lastError()));
        QVERIFY(_rig->screenshot(shot(u"map_after_fill"_s)));
        QVERIFY(!signedOut());
        QVERIFY(_rig->programRunning());
    }

    void theCancelButtonReturnsToTheLoginScreen()
    {
        QVERIFY(_rig->addFault(stall(u"/heli/api/v1/town2s"_s)));
        QVERIFY2(_rig->signInWithDemoAccount(), qPrintable(_rig->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(u"/town2s"_s) > 0, EndToEndRig::kLimitMs);
        QVERIFY(_rig->pressKey(u"Return"_s)); // "キャンセル" holds the focus
        QTRY_VERIFY_WITH_TIMEOUT(signedOut(), EndToEndRig::kLimitMs);
        QCOMPARE(_rig->preferences().value(u"did_setup_local_db"_s), QJsonValue(false));
        QVERIFY(_rig->screenshot(shot(u"login_after_cancel"_s)));
        QVERIFY(_rig->programRunning());
    }

    // Closed while the archive is imported, the program ends normally (the clean-up checks its end, under the
    // sanitizers too) without counting the database as filled, and the next sign-in fills it.
    void aCloseMidImportEndsTheProgramNormally()
    {
        // The steps after the archive wait, so the close always lands before the fill's end.
        QVERIFY(_rig->addFault(delay(u"/heli/api/v1/rendezvous-points/diff"_s, 30000)));
        QVERIFY2(_rig->signInWithDemoAccount(), qPrintable(_rig->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(u"block1s_archive.zip"_s) > 0, EndToEndRig::kLimitMs);
        QTest::qWait(300);
        QVERIFY2(_rig->stopProgram(), qPrintable(_rig->lastError()));
        QVERIFY(!filled());
        QVERIFY(_rig->clearFaults());

        QVERIFY2(_rig->startProgram(), qPrintable(_rig->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(signedOut(), EndToEndRig::kLimitMs);
        signInAndFill();
    }

    void aKillMidFillNeverCountsAsFilled_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("town2 pages") << u"town2"_s;
        QTest::newRow("archive import") << u"archive"_s;
        QTest::newRow("attachment download") << u"attachment"_s;
    }

    void aKillMidFillNeverCountsAsFilled()
    {
        QFETCH(QString, point);
        if (point == u"town2") {
            QVERIFY(_rig->addFault(stall(u"/heli/api/v1/town2s"_s)));
            QVERIFY2(_rig->signInWithDemoAccount(), qPrintable(_rig->lastError()));
            QTRY_VERIFY_WITH_TIMEOUT(requestsTo(u"/town2s"_s) > 0, EndToEndRig::kLimitMs);
        } else if (point == u"archive") {
            // The steps after the archive wait, so the kill always lands before the fill's end.
            QVERIFY(_rig->addFault(delay(u"/heli/api/v1/rendezvous-points/diff"_s, 30000)));
            QVERIFY2(_rig->signInWithDemoAccount(), qPrintable(_rig->lastError()));
            QTRY_VERIFY_WITH_TIMEOUT(requestsTo(u"block1s_archive.zip"_s) > 0, EndToEndRig::kLimitMs);
            QTest::qWait(300);
        } else {
            // The rendezvous-point list waits until the attachments' stall is in place.
            QVERIFY(_rig->addFault(delay(u"/heli/api/v1/rendezvous-points/diff"_s, 3000)));
            QVERIFY2(_rig->signInWithDemoAccount(), qPrintable(_rig->lastError()));
            QTRY_VERIFY_WITH_TIMEOUT(requestsTo(u"/rendezvous-points/diff"_s) > 0, EndToEndRig::kLimitMs);
            const int downloadsBefore = requestsTo(u"/heli/api/v1/files/"_s);
            QVERIFY(_rig->addFault(stall(u"/heli/api/v1/files/"_s)));
            QTRY_VERIFY_WITH_TIMEOUT(requestsTo(u"/heli/api/v1/files/"_s) > downloadsBefore, EndToEndRig::kLimitMs);
        }
        QVERIFY(!filled());
        _rig->killProgram();
        QVERIFY(_rig->clearFaults());

        // After the restart the map sees an unfilled database and ends the session at once.
        QVERIFY2(_rig->startProgram(), qPrintable(_rig->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(signedOut(), EndToEndRig::kLimitMs);
        QVERIFY(!filled());
        QVERIFY(_rig->screenshot(shot(u"login_after_kill_"_s + point)));

        signInAndFill();
    }
};

QTEST_GUILESS_MAIN(TestFirstFillEndToEnd)
#include "tst_first_fill_end_to_end.moc"
