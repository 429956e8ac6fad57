// The real program under Xvfb against the development server, signed in as the system administrator typed
// into the login screen: each administration screen is reached through the map's extended menu and then
// through the management frame's menu, and a picture of each screen is kept. On the base list a base is
// registered (a prefecture picked), changed and deleted, and deleting bases 1 and 6 shows their refusals.
// Widgets are found by their names through the program's test mode; every step waits for what it needs.
#include <algorithm>

#include <QTest>

#include "support/end_to_end_rig.h"

using namespace Qt::StringLiterals;
using hv::test::DemoRole;
using hv::test::EndToEndRig;

namespace {

QString screenshot(const QString &name)
{
    return QStringLiteral(HV_SCREENSHOTS) + u"/admin_"_s + name + u".png"_s;
}

} // namespace

class TestAdminEndToEnd final : public QObject
{
    Q_OBJECT

private:
    EndToEndRig _rig{QStringLiteral(HV_HOVANTA), QStringLiteral(HV_DEVSERVER)};

    void click(const QString &path) { QVERIFY2(_rig.click(path), qPrintable(_rig.lastError())); }
    void waitForShown(const QString &path) { QVERIFY2(_rig.waitForShown(path), qPrintable(_rig.lastError())); }
    void waitForGone(const QString &path) { QVERIFY2(_rig.waitForGone(path), qPrintable(_rig.lastError())); }
    void type(const QString &text) { QVERIFY2(_rig.typeText(text), qPrintable(_rig.lastError())); }
    void press(const QString &key) { QVERIFY2(_rig.pressKey(key), qPrintable(_rig.lastError())); }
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
    // Once the routes' fades and the lists' spinners are over and the screen is painted.
    void shoot(const QString &name)
    {
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.screenshot(screenshot(name)), qPrintable(_rig.lastError()));
    }
    void openFromExtendedMenu(const QString &entry)
    {
        click(u"openExtendedMenu"_s);
        click(u"mapExtendedMenu/"_s + entry);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on the bus of with_keyring.sh");
        QVERIFY2(_rig.startDisplay(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.startDevServer(), qPrintable(_rig.lastError()));
        QVERIFY2(_rig.startProgram(), qPrintable(_rig.lastError()));
        waitForShown(u"loginPage"_s);
        QVERIFY2(_rig.signIn(DemoRole::systemAdministrator), qPrintable(_rig.lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(_rig.preferences().value(u"did_setup_local_db"_s) == QJsonValue(true),
                                 EndToEndRig::kLimitMs);
        QCOMPARE(_rig.preferences().value(u"role"_s).toString(), u"heli_system_admin"_s);
        waitForShown(u"SetupLocalDbPage/finishedCheckImage"_s);
        click(u"SetupLocalDbPage/actionButton"_s); // "閉じる"
        waitForGone(u"SetupLocalDbPage"_s);
        waitForShown(u"mapPage"_s);
    }

    void cleanupTestCase() { QVERIFY2(_rig.end(), qPrintable(_rig.lastError())); }

    void theBaseListIsReachedThroughBothMenus()
    {
        openFromExtendedMenu(u"locationManagementEntry"_s);
        waitFor(u"GET /heli/api/v1/locations 200"_s);
        waitForShown(u"locationPage"_s);
        shoot(u"location_page"_s);
        // Back on the map, then through the management frame's own entry once more.
        click(u"backToMainMenu"_s);
        waitForGone(u"locationPage"_s);
        waitForShown(u"mapPage"_s);
        openFromExtendedMenu(u"locationManagementEntry"_s);
        waitFor(u"GET /heli/api/v1/locations 200"_s, 2);
        waitForShown(u"locationPage"_s);
        // The marked entry does not react: no further list request once the click is taken and all is still.
        QVERIFY2(_rig.click(u"locationManagementMenuItem"_s, EndToEndRig::Press::evenDisabled),
                 qPrintable(_rig.lastError()));
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        QCOMPARE(count(u"GET /heli/api/v1/locations 200"_s), 2);
        QVERIFY(_rig.isShown(u"locationPage"_s));
        QVERIFY(_rig.programRunning());
    }

    void aBaseIsRegisteredChangedAndDeleted()
    {
        const QString form = u"addModifyLocationPage/"_s;
        click(u"locationPage/registerButton"_s);
        click(form + u"locationNameInput"_s);
        type(u"Test Base"_s);
        click(form + u"prefectureDropdown"_s);
        waitForShown(form + u"prefectureDropdown/dropdownList"_s);
        shoot(u"add_dialog_prefectures"_s);
        for (int i = 0; i < 3; ++i) {
            press(u"Down"_s);
        }
        press(u"Return"_s);
        waitForGone(form + u"prefectureDropdown/dropdownList"_s);
        click(form + u"baseHospitalNameInput"_s);
        type(u"Hospital"_s);
        click(form + u"latitudeDegInput"_s);
        // Tab runs through the boxes in order: the three latitude parts, the three longitude parts.
        for (const QString &part : {u"35"_s, u"41"_s, u"22"_s, u"139"_s, u"42"_s, u"1"_s}) {
            type(part);
            press(u"Tab"_s);
        }
        type(u"S"_s);
        press(u"Tab"_s);
        type(u"K"_s);
        press(u"Tab"_s);
        type(u"130"_s);
        shoot(u"add_dialog_filled"_s);
        click(form + u"doneButton"_s);
        waitFor(u"POST /heli/api/v1/locations 200"_s);
        waitFor(u"GET /heli/api/v1/locations 200"_s, 3);
        waitForGone(u"addModifyLocationPage"_s);
        shoot(u"location_page_registered"_s);

        click(u"locationPage/editButton6"_s);
        click(form + u"locationNameInput"_s);
        press(u"End"_s);
        type(u"2"_s);
        click(form + u"doneButton"_s);
        waitFor(u"PATCH /heli/api/v1/locations 200"_s);
        waitForGone(u"addModifyLocationPage"_s);

        click(u"locationPage/deleteButton6"_s);
        waitForShown(u"deleteLocationPage"_s);
        shoot(u"delete_dialog"_s);
        click(u"deleteLocationPage/deleteButtonKey"_s);
        waitFor(u"DELETE /heli/api/v1/locations/7 200"_s);
        waitForGone(u"deleteLocationPage"_s);
        QVERIFY(_rig.programRunning());
    }

    // Base 1 is named by an account attribute; base 6 is the only base of a group.
    void deletingBases1And6IsRefused_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("1") << 0 << u"deleteLocationErrorPage/closeButtonKey"_s;
        QTest::newRow("6") << 5 << u"listErrorPage/closeButton"_s;
    }
    void deletingBases1And6IsRefused()
    {
        QFETCH(int, row);
        QFETCH(QString, refusal);
        const QString id = QString::fromLatin1(QTest::currentDataTag());
        // The list after the last deletion or cancel: its reload is over once nothing moves.
        QVERIFY2(_rig.waitUntilSettled(), qPrintable(_rig.lastError()));
        click(u"locationPage/deleteButton"_s + QString::number(row));
        click(u"deleteLocationPage/deleteButtonKey"_s);
        waitFor(u"DELETE /heli/api/v1/locations/"_s + id + u" 409"_s);
        waitForShown(refusal);
        shoot(u"delete_refused_"_s + id);
        click(refusal); // "閉じる"
        waitForGone(refusal);
        click(u"deleteLocationPage/cancelButton"_s);
        waitForGone(u"deleteLocationPage"_s);
        QVERIFY(_rig.programRunning());
    }

    // The group and attribute lists through the frame's own entries.
    void theGroupAndAttributeListsShowTheDemoData()
    {
        click(u"locationGroupManagementMenuItem"_s);
        waitFor(u"GET /heli/api/v1/location-groups 200"_s);
        waitForShown(u"locationGroupPage"_s);
        shoot(u"location_group_page"_s);
        click(u"accountAttributeManagementMenuItem"_s);
        waitFor(u"GET /heli/api/v1/account-attributes 200"_s);
        waitForShown(u"accountAttributePage"_s);
        shoot(u"account_attribute_page"_s);
        QVERIFY(_rig.programRunning());
    }

    // The account list through the frame's entry: users, their links and the attributes the rows name.
    void theAccountListShowsTheDemoAccounts()
    {
        click(u"accountManagementMenuItem"_s);
        // The user list is asked for the company's users: its query follows the path.
        waitFor(u"GET /account/api/heli/company/v1/users?"_s);
        waitFor(u"GET /heli/api/v1/account/account-attributes"_s);
        waitForShown(u"accountPage"_s);
        shoot(u"account_page"_s);
        QVERIFY(_rig.programRunning());
    }
};

QTEST_MAIN(TestAdminEndToEnd)
#include "tst_admin_end_to_end.moc"
