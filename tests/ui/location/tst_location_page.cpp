// The base list page: the cell texts, what reloads the list, and the retry dialog of a failed load.
#include <memory>

#include <QTest>

#include "state/detach.h"
#include "state/session_state_notifier.h"
#include "support/admin_rig.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/management_list_rows.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/location/location_page.h"

using namespace Qt::StringLiterals;
using hv::Location;
using hv::test::AdminRig;

namespace {

constexpr int kLimitMs = 5000;

// Sets just the id and the name. The other fields stay unset, which the rows about missing values
// rely on.
std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    auto location = std::make_shared<Location>();
    location->locationId = id;
    location->locationName = name;
    return location;
}

} // namespace

// Registers the pointer type for the test data column. The macro must stand at global scope.
Q_DECLARE_METATYPE(std::shared_ptr<Location>)

class TestLocationPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<AdminRig> _rig;

    // Gives a marker text when there is no list or the row is past its end, so a comparison fails
    // with a readable message instead of a crash.
    QString cell(const QString &key, int row)
    {
        return list() && row < list()->rowCount() ? list()->cellText(row, key) : u"<none>"_s;
    }
    // Looked up anew at each call, and null while no list is on screen, so waiting conditions test
    // it first.
    hv::ManagementListView *list() { return _rig->shown<hv::ManagementListView>(); }
    // Returns when the first load has ended, whether it brought rows or failed. A timeout leaves
    // this helper alone; the calling test goes on after the recorded failure.
    void openPage()
    {
        _rig->openPage<hv::LocationPage>();
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->shown() != hv::ManagementListView::Shown::loading, kLimitMs);
    }

private slots:
    void init()
    {
        // The fixture comes before the rig built on it, and cleanup() resets them in the reverse
        // order.
        _app.emplace();
        _rig.emplace();
    }
    void cleanup()
    {
        _rig.reset();
        _app.reset();
    }

    void cellsShowTheBase_data()
    {
        QTest::addColumn<std::shared_ptr<Location>>("location");
        QTest::addColumn<QStringList>("cells");
        auto full = base(1, u"八王子市消防署"_s);
        full->prefectureName = u"東京都"_s;
        full->baseHospitalName = u"八王子病院"_s;
        // Seconds are rounded to whole ones and the minutes and seconds padded to two digits: 6
        // and 9.6 become 06分10秒.
        full->latitudeDms = hv::DegMinSec{35, 6, 9.6};
        // Rounding has to carry over. 59.6 seconds round to 60, which makes 60 minutes and so
        // 140度00分00秒, not 139度59分60秒.
        full->longitudeDms = hv::DegMinSec{139, 59, 59.6};
        full->managementCodeMajor = u"A"_s;
        full->managementCodeSub = u"B"_s;
        full->flightSpeed = 120;
        QTest::newRow("everything") << full << QStringList{u"八王子市消防署"_s, u"東京都"_s,
                                                           u"八王子病院"_s,     u"35度06分10秒\n140度00分00秒"_s,
                                                           u"A    B"_s,         u"120"_s};
        // The code cell keeps its four blanks even when both parts are missing, whereas a missing
        // speed gives an empty cell and not 0.
        QTest::newRow("nothing optional")
            << base(2, u"空"_s) << QStringList{u"空"_s, QString(), QString(), QString(), u"    "_s, QString()};
        // The line break stays when the longitude is missing, so the latitude keeps the first
        // line. 35度59分59.6秒 also carries, to 36度00分00秒.
        auto onlyLatitude = base(3, u"緯度のみ"_s);
        onlyLatitude->latitudeDms = hv::DegMinSec{35, 59, 59.6};
        onlyLatitude->managementCodeSub = u"B"_s;
        QTest::newRow("one coordinate, one code")
            << onlyLatitude
            << QStringList{u"緯度のみ"_s, QString(), QString(), u"36度00分00秒\n"_s, u"    B"_s, QString()};
    }

    void cellsShowTheBase()
    {
        QFETCH(std::shared_ptr<Location>, location);
        QFETCH(QStringList, cells);
        // Set before the page opens, because the page loads its list on opening.
        _rig->repository().locations = {location};
        openPage();
        // In the same order as the texts in the data rows; the two lists are compared by index.
        const QStringList keys{u"locationName"_s,     u"prefectureName"_s,
                               u"baseHospitalName"_s, u"latitudeDmslongitudeDms"_s,
                               u"managementCode"_s,   u"flightSpeed"_s};
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QCOMPARE(cell(keys.at(i), 0), cells.at(i));
        }
        QCOMPARE(list()->rowCount(), 1);
        // The two coordinates on their own lines, each whole.
        QCOMPARE(list()->visibleLines(0, u"latitudeDmslongitudeDms"_s).join(u'|'),
                 QString(cells.at(3)).replace(u'\n', u'|'));
    }

    void anEmptyListShowsOnlyTheHeader()
    {
        openPage();
        // A load that brings no bases counts as rows, with a row count of 0. The state called
        // empty is the one after a failed load.
        QCOMPARE(list()->shown(), hv::ManagementListView::Shown::rows);
        QCOMPARE(list()->rowCount(), 0);
        QCOMPARE(_rig->dialogs, QStringList());
    }

    // Only a deletion dialog reloads when it closes, cancelled or not; the form reloads only after a save.
    void closingADialogReloadsOnlyAfterADeletion_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        // The first load is included: 1 means that closing the dialog loaded nothing, 2 means one
        // reload.
        QTest::addColumn<int>("fetches");
        QTest::newRow("add, cancelled") << u"register"_s << u"cancelButton"_s << 1;
        QTest::newRow("edit, cancelled") << u"編集"_s << u"cancelButton"_s << 1;
        QTest::newRow("deletion, cancelled") << u"削除"_s << u"cancelButton"_s << 2;
        QTest::newRow("deletion, done") << u"削除"_s << u"deleteButtonKey"_s << 2;
    }

    void closingADialogReloadsOnlyAfterADeletion()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(int, fetches);
        // Row 1 is the second base, so the deletion has to reach id 2; a mix-up of row and id
        // would show.
        _rig->repository().locations = {base(1, u"八王子"_s), base(2, u"西東京"_s)};
        openPage();
        QCOMPARE(_rig->repository().fetches, 1);
        // The register button belongs to the list as a whole; the other two are found in the row
        // by their label.
        if (open == u"register"_s) {
            QTest::mouseClick(list()->registerButton(), Qt::LeftButton);
        } else {
            QVERIFY(hv::test::clickRowButton(list(), 1, open));
        }
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 2, kLimitMs);
        QWidget *dialog = _rig->navigator().widgetOf(_rig->navigator().stack().top());
        // Created once the dialog is up, so it collects what is printed from the click on.
        const hv::test::DebugPrintCapture printed;
        QVERIFY(_rig->click(close, dialog));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 1, kLimitMs);
        // A reload takes the list through its loading state, so the rows are waited for.
        QTRY_COMPARE_WITH_TIMEOUT(list()->shown(), hv::ManagementListView::Shown::rows, kLimitMs);
        // Where no reload is expected there is nothing to wait for; one more round of events gives
        // an unwanted one the chance to be counted.
        QCoreApplication::processEvents();
        QCOMPARE(_rig->repository().fetches, fetches);
        // Only a deletion that went through says that its dialog closed.
        const bool deleted = close == u"deleteButtonKey"_s;
        QCOMPARE(printed.lines().filter(u"「拠点を削除」を閉じる"_s).size(), deleted ? 1 : 0);
        if (deleted) {
            QCOMPARE(_rig->repository().deleted, QList<qint64>{2});
        }
    }

    // A 401 reply ends the session (the client logs out), or a logout comes from elsewhere while the dialog is
    // up and the user cancels it; either way the dialog closes before the login screen replaces the page, which
    // must then not reload its list without credentials.
    void aDeletionClosedAfterTheSessionEndedSendsNoReload_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("401 reply") << true;
        QTest::newRow("logout") << false;
    }

    void aDeletionClosedAfterTheSessionEndedSendsNoReload()
    {
        QFETCH(bool, refused);
        hv::ProviderContainer &container = _rig->container();
        // The login has to be complete before the page opens. Without a session there would be
        // nothing to end, and the test would prove nothing; the check below makes sure of it.
        hv::test::awaitTask(container.notifier(hv::sessionStateProvider)
                                .login(hv::Auth{.accessToken = u"token"_s, .companyId = u"c"_s, .userId = u"u"_s}));
        QVERIFY(container.read(hv::sessionStateProvider));
        _rig->repository().locations = {base(1, u"八王子"_s)};
        openPage();
        QVERIFY(hv::test::clickRowButton(list(), 0, u"削除"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 2, kLimitMs);
        QWidget *dialog = _rig->navigator().widgetOf(_rig->navigator().stack().top());
        if (refused) {
            // Plays the client's part: the logout is started first and runs on its own, then the
            // 401 is returned to the dialog. The container belongs to the rig, so the reference
            // stays good for as long as the repository keeps the reply.
            _rig->repository().deleteReply = [&container] {
                hv::detach(container.notifier(hv::sessionStateProvider).logout());
                return hv::Result<void>(hv::test::failureOf(401));
            };
            // The frame leaves for the main screen at the end of the session, which closes the dialog.
            QVERIFY(_rig->click(u"deleteButtonKey"_s, dialog));
        } else {
            // Started but not awaited, so that the cancel reaches the dialog before it is closed
            // from elsewhere.
            hv::detach(container.notifier(hv::sessionStateProvider).logout());
            QVERIFY(_rig->click(u"cancelButton"_s, dialog));
        }
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 1, kLimitMs);
        // The dialog may close before the logout has finished, so the end of the session is waited
        // for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!container.read(hv::sessionStateProvider), kLimitMs);
        // A fixed wait, since the test is about a request that must not come. The count then still
        // stands at the first load.
        QTest::qWait(50);
        QCOMPARE(_rig->repository().fetches, 1);
    }

    void aFailedLoadAsksOnceAndRetriesUntilTheListComes()
    {
        // The replies are used up one per load; after the two failures the repository answers with
        // its list. That makes three loads: 500, 503 and the one that succeeds.
        _rig->repository().fetchReplies = {
            [] { return hv::Result<QList<std::shared_ptr<Location>>>(hv::test::failureOf(500)); },
            [] { return hv::Result<QList<std::shared_ptr<Location>>>(hv::test::failureOf(503)); }};
        _rig->repository().locations = {base(1, u"八王子"_s)};
        openPage();
        QTRY_COMPARE_WITH_TIMEOUT(_rig->dialogs, QStringList{u"ErrorDialog (fixed)"_s}, kLimitMs);
        QCOMPARE(list()->shown(), hv::ManagementListView::Shown::empty);
        // More frames and rebuilds bring no second dialog.
        list()->update();
        // One turn of the event loop for the repaint just requested; the dialog must depend on the
        // failure and not on how often the page is drawn.
        QTest::qWait(0);
        QCOMPARE(_rig->dialogs.size(), 1);

        // A failing retry is a new failure: one more dialog.
        QVERIFY(_rig->click(u"retryButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->dialogs.size(), 2, kLimitMs);
        QVERIFY(_rig->click(u"retryButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(list()->shown(), hv::ManagementListView::Shown::rows, kLimitMs);
        QCOMPARE(cell(u"locationName"_s, 0), u"八王子"_s);
        QCOMPARE(_rig->repository().fetches, 3);
        // The page alone is left: each retry closed its dialog, and the load that succeeded opened
        // none.
        QCOMPARE(_rig->routes(), 1);
    }

    // Closing the dialog gives up: the list stays in its failed state and no second request goes
    // out.
    void cancellingTheRetryLeavesTheListEmpty()
    {
        _rig->repository().fetchReplies = {
            [] { return hv::Result<QList<std::shared_ptr<Location>>>(hv::test::failureOf(500)); }};
        openPage();
        QTRY_COMPARE_WITH_TIMEOUT(_rig->dialogs.size(), 1, kLimitMs);
        QVERIFY(_rig->click(u"closeButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rig->routes(), 1, kLimitMs);
        QCOMPARE(list()->shown(), hv::ManagementListView::Shown::empty);
        QCOMPARE(_rig->repository().fetches, 1);
    }
};

QTEST_MAIN(TestLocationPage)
#include "tst_location_page.moc"
