// The real program under Xvfb against the development server, signed in as the system administrator typed
// into the login screen: each administration screen is reached through the map's extended menu and then
// through the management frame's menu, with clicks at the menus' fixed places, and a picture of each screen
// is kept. On the base list a base is registered (a prefecture picked), changed and deleted, and deleting
// bases 1 and 6 shows their refusals.
#include <algorithm>

#include <QTest>

#include "support/end_to_end_rig.h"

using namespace Qt::StringLiterals;
using hv::test::EndToEndRig;

namespace {

// Where the controls sit in the program's 1920 x 1038 window.
constexpr QPoint kRailMenuButton(64, 64);
constexpr QPoint kExtendedLocations(141, 251);
constexpr QPoint kFrameLocations(117, 227);
constexpr QPoint kFrameAccounts(117, 115);
constexpr QPoint kFrameAccountAttributes(117, 171);
constexpr QPoint kFrameLocationGroups(117, 283);
constexpr QPoint kFrameBackToMain(117, 925);
constexpr QPoint kRegister(1823, 51);
// The row buttons of row n sit at kFirstRow + n * kRowPitch.
constexpr int kFirstRowY = 167;
constexpr int kRowPitch = 73;
constexpr int kEditX = 1727;
constexpr int kDeleteX = 1823;
// The form dialog, whole on the screen, and the deletion dialog.
constexpr QPoint kNameBox(953, 233);
constexpr QPoint kPrefectureBox(953, 327);
constexpr QPoint kHospitalBox(953, 422);
constexpr QPoint kLatitudeDegBox(733, 516);
constexpr QPoint kSubCodeBox(937, 704);
constexpr QPoint kFormDone(873, 874);
constexpr QPoint kDeleteConfirm(873, 740);
constexpr QPoint kDeleteCancel(1041, 740);

QString screenshot(const QString &name)
{
    return QStringLiteral(HV_SCREENSHOTS) + u"/admin_"_s + name + u".png"_s;
}

// xdotool's key name for a character that is no letter or digit.
QString keyOf(QChar character)
{
    switch (character.unicode()) {
    case u'-':
        return u"minus"_s;
    case u' ':
        return u"space"_s;
    default:
        return QString(character);
    }
}

} // namespace

class TestAdminEndToEnd final : public QObject
{
    Q_OBJECT

private:
    EndToEndRig _rig{QStringLiteral(HV_HOVANTA), QStringLiteral(HV_DEVSERVER)};

    bool type(const QString &text)
    {
        for (const QChar character : text) {
            if (!_rig.pressKey(keyOf(character))) {
                return false;
            }
        }
        return true;
    }
    bool click(QPoint at) { return _rig.clickMouse(at, 1, 1); }
    // Clicks, then lets the screen settle (a route opens, a list reloads); the waits pace the user, they
    // assert nothing.
    void clickAndSettle(QPoint at, int ms = 800)
    {
        QVERIFY2(click(at), qPrintable(_rig.lastError()));
        QTest::qWait(ms);
    }
    qsizetype count(const QString &request)
    {
        const QStringList requests = _rig.loggedRequests();
        return std::count_if(requests.cbegin(), requests.cend(),
                             [&request](const QString &line) { return line.startsWith(request); });
    }
    void waitFor(const QString &request, qsizetype times = 1)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(count(request) >= times,
                                  qPrintable(request + u" is not in the log:\n"_s + _rig.loggedRequests().join(u'\n')),
                                  EndToEndRig::kLimitMs);
    }
    void shoot(const QString &name)
    {
        QTest::qWait(600); // the route's fade and the paint
        QVERIFY2(_rig.screenshot(screenshot(name)), qPrintable(_rig.lastError()));
    }
    QPoint rowButton(int x, int row) const { return {x, kFirstRowY + row * kRowPitch}; }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on the bus of with_keyring.sh");
        QVERIFY2(_rig.startDisplay(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.startDevServer(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.startProgram(), qPrintable(_rig.lastError()));
        for (const QString &text : {u"demo"_s, u"demo-admin"_s, u"admin-pass"_s}) {
            QVERIFY(_rig.pressKey(u"ctrl+a"_s) && type(text) && _rig.pressKey(u"Return"_s));
        }
        QTRY_VERIFY_WITH_TIMEOUT(_rig.preferences().value(u"did_setup_local_db"_s) == QJsonValue(true),
                                 EndToEndRig::kLimitMs);
        QCOMPARE(_rig.preferences().value(u"role"_s).toString(), u"heli_system_admin"_s);
        QTest::qWait(500);
        QVERIFY(_rig.pressKey(u"Return"_s)); // "閉じる" of the first fill holds the focus
        QTest::qWait(1000);
    }

    void theBaseListIsReachedThroughBothMenus()
    {
        clickAndSettle(kRailMenuButton);
        clickAndSettle(kExtendedLocations);
        waitFor(u"GET /heli/api/v1/locations 200"_s);
        shoot(u"location_page"_s);
        // Back on the map, then through the management frame's own entry once more.
        clickAndSettle(kFrameBackToMain, 1500);
        clickAndSettle(kRailMenuButton);
        clickAndSettle(kExtendedLocations);
        waitFor(u"GET /heli/api/v1/locations 200"_s, 2);
        // The marked entry does not react: no further list request.
        clickAndSettle(kFrameLocations);
        QCOMPARE(count(u"GET /heli/api/v1/locations 200"_s), 2);
        QVERIFY(_rig.programRunning());
    }

    void aBaseIsRegisteredChangedAndDeleted()
    {
        clickAndSettle(kRegister);
        clickAndSettle(kNameBox, 200);
        QVERIFY(type(u"Test Base"_s));
        clickAndSettle(kPrefectureBox, 600);
        shoot(u"add_dialog_prefectures"_s);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(_rig.pressKey(u"Down"_s));
        }
        QVERIFY(_rig.pressKey(u"Return"_s));
        clickAndSettle(kHospitalBox, 200);
        QVERIFY(type(u"Hospital"_s));
        clickAndSettle(kLatitudeDegBox, 200);
        // Tab runs through the boxes in order: the three latitude parts, the three longitude parts.
        for (const QString &part : {u"35"_s, u"41"_s, u"22"_s, u"139"_s, u"42"_s, u"1"_s}) {
            QVERIFY(type(part) && _rig.pressKey(u"Tab"_s));
        }
        QVERIFY(type(u"S"_s) && _rig.pressKey(u"Tab"_s) && type(u"K"_s));
        QVERIFY(_rig.pressKey(u"Tab"_s) && type(u"130"_s));
        shoot(u"add_dialog_filled"_s);
        clickAndSettle(kFormDone);
        waitFor(u"POST /heli/api/v1/locations 200"_s);
        waitFor(u"GET /heli/api/v1/locations 200"_s, 3);
        shoot(u"location_page_registered"_s);

        clickAndSettle(rowButton(kEditX, 6));
        clickAndSettle(kNameBox, 200);
        QVERIFY(_rig.pressKey(u"End"_s) && type(u"2"_s));
        clickAndSettle(kFormDone);
        waitFor(u"PATCH /heli/api/v1/locations 200"_s);

        clickAndSettle(rowButton(kDeleteX, 6));
        shoot(u"delete_dialog"_s);
        clickAndSettle(kDeleteConfirm);
        waitFor(u"DELETE /heli/api/v1/locations/7 200"_s);
        QVERIFY(_rig.programRunning());
    }

    void deletingBases1And6IsRefused()
    {
        for (const auto &[row, name] : {std::pair{0, u"1"_s}, std::pair{5, u"6"_s}}) {
            clickAndSettle(rowButton(kDeleteX, row));
            clickAndSettle(kDeleteConfirm);
            waitFor(u"DELETE /heli/api/v1/locations/"_s + name + u" 409"_s);
            shoot(u"delete_refused_"_s + name);
            QVERIFY(_rig.pressKey(u"Return"_s)); // "閉じる" holds the focus
            QTest::qWait(500);
            clickAndSettle(kDeleteCancel);
        }
        QVERIFY(_rig.programRunning());
    }

    // The group and attribute lists through the frame's own entries.
    void theGroupAndAttributeListsShowTheDemoData()
    {
        clickAndSettle(kFrameLocationGroups);
        waitFor(u"GET /heli/api/v1/location-groups 200"_s);
        shoot(u"location_group_page"_s);
        clickAndSettle(kFrameAccountAttributes);
        waitFor(u"GET /heli/api/v1/account-attributes 200"_s);
        shoot(u"account_attribute_page"_s);
        QVERIFY(_rig.programRunning());
    }

    // The account list through the frame's entry: users, their links and the attributes the rows name.
    void theAccountListShowsTheDemoAccounts()
    {
        clickAndSettle(kFrameAccounts);
        // The user list is asked for the company's users: its query follows the path.
        waitFor(u"GET /account/api/heli/company/v1/users?"_s);
        waitFor(u"GET /heli/api/v1/account/account-attributes"_s);
        shoot(u"account_page"_s);
        QVERIFY(_rig.programRunning());
    }
};

QTEST_MAIN(TestAdminEndToEnd)
#include "tst_admin_end_to_end.moc"
