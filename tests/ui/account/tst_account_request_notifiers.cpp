// The requests of registering, changing and deleting an account, against fake repositories: which requests go
// in which order, and what the state says when one fails or is refused.
#include <memory>
#include <optional>

#include <QTest>

#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "support/account_fakes.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/account/add_account_notifier.h"
#include "ui/account/delete_account_notifier.h"
#include "ui/account/editing_account_notifier.h"

using namespace Qt::StringLiterals;
using hv::ApiFailure;
using hv::AsyncValue;
using hv::UserRole;
using hv::test::awaitTask;

// addColumn, the row stream and QFETCH keep test data by Qt meta type, so a type that Qt does not
// know itself has to be declared before a column can hold it.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(UserRole)

namespace {

// "loading", "data", "transport 500", "dialog <n>" (the ErrorDialogType's position) or "other".
template <class T>
QString outcomeOf(const AsyncValue<T> &state)
{
    // Loading is asked first, so a state that still carries an earlier value or error while it
    // loads is named "loading".
    if (state.isLoading()) {
        return u"loading"_s;
    }
    if (!state.hasError()) {
        return u"data"_s;
    }
    const ApiFailure error = hv::failureOf(state);
    // The dialog comes before the transport error: a failure that carries both is named by its
    // dialog. The rows where the second request fails rely on this, as they expect "dialog <n>"
    // and not "transport 500".
    if (error.halfDoneDialog()) {
        return u"dialog %1"_s.arg(static_cast<int>(*error.halfDoneDialog()));
    }
    if (error.transportError()) {
        return u"transport %1"_s.arg(error.transportError()->statusCode());
    }
    // An error with neither a dialog nor a transport error ends here; the rows whose request is
    // answered with success false and no dialog expect it.
    return u"other"_s;
}

// The number is taken from the enum, so reordering ErrorDialogType does not break the expected
// texts.
const QString kLinkDialog = u"dialog %1"_s.arg(static_cast<int>(hv::ErrorDialogType::addAccountLink));
const QString kDeleteDialog = u"dialog %1"_s.arg(static_cast<int>(hv::ErrorDialogType::deleteAccountWithLink));

// Builds the user that the delete tests pass in. The role is free text, so a row can use one the
// app does not know, and the attribute is set apart from the role, which allows pairs such as a
// data admin with an attribute.
std::shared_ptr<hv::User> user(const QString &id, QStringView role, bool withAttribute)
{
    return std::make_shared<hv::User>(hv::User{
        .userId = id,
        .companyId = u"demo"_s,
        .role = role.toString(),
        .accountAttribute =
            withAttribute ? std::optional(hv::AccountAttribute{.accountAttributeId = 3, .accountAttributeName = u"A"_s})
                          : std::nullopt});
}

} // namespace

// QTest calls init and cleanup around every data row, so each row gets a new container and a
// cleared server. A test sets failing, success or gates on _server, runs one notifier action to
// its end, and then compares the recorded calls and the notifier's state.
class TestAccountRequestNotifiers final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    hv::test::FakeClock _clock;
    // Declared before _container, so it outlives the container, whose fake repositories work on
    // it, even if cleanup did not run.
    hv::test::AccountServer _server;
    std::unique_ptr<hv::ProviderContainer> _container;

private slots:
    void init()
    {
        _app.emplace();
        // Assigned in place and before the container is built: the fakes use this same object,
        // which is how a test can still change failing, success and gates after init.
        _server = {};
        _container = std::make_unique<hv::ProviderContainer>(_clock, hv::test::accountRepositoryFakes(_server));
    }
    void cleanup()
    {
        // Reverse order of init: the container and its notifiers go while the application fixture
        // still exists.
        _container.reset();
        _app.reset();
    }

    // The user first; the link with the ID the server answered, only when an attribute was chosen.
    void registering_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<std::optional<qint64>>("attribute");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("outcome");
        // A typed empty value, because a row's data must match the column type exactly and
        // std::nullopt alone has another type.
        const std::optional<qint64> none;
        // The fake answers the ID "u1" with "u1#". The link call therefore has to read "PUT link
        // u1# 3"; "u1" there would mean that the typed ID was used and not the answered one.
        QTest::newRow("general with attribute")
            << u"heli_general"_s << std::optional<qint64>(3) << QString()
            << QStringList{u"POST user u1 heli_general"_s, u"PUT link u1# 3"_s} << u"data"_s;
        QTest::newRow("data admin") << u"heli_data_admin"_s << none << QString()
                                    << QStringList{u"POST user u1 heli_data_admin"_s} << u"data"_s;
        QTest::newRow("emergency") << u"heli_emergency"_s << none << QString()
                                   << QStringList{u"POST user u1 heli_emergency"_s} << u"data"_s;
        // The refused request is still recorded, so the list holds the POST. Without an answered
        // ID there is nothing to link, although an attribute was chosen.
        QTest::newRow("user refused") << u"heli_cs"_s << std::optional<qint64>(3) << u"addUser"_s
                                      << QStringList{u"POST user u1 heli_cs"_s} << u"transport 500"_s;
        // The user already exists when the link fails, so the plain transport error gives way to
        // the dialog for a half-done registration.
        QTest::newRow("link fails after the user")
            << u"heli_cs"_s << std::optional<qint64>(3) << u"putLink"_s
            << QStringList{u"POST user u1 heli_cs"_s, u"PUT link u1# 3"_s} << kLinkDialog;
    }
    void registering()
    {
        QFETCH(QString, role);
        QFETCH(std::optional<qint64>, attribute);
        QFETCH(QString, failing);
        QFETCH(QStringList, calls);
        QFETCH(QString, outcome);
        _server.failing = {failing};
        auto &notifier = _container->notifier(hv::addAccountNotifierProvider);
        QCOMPARE(outcomeOf(notifier.state()), u"data"_s);
        // Before the first request the state is data holding an empty optional, which tells
        // "nothing registered yet" from a finished registration.
        QVERIFY(!notifier.state().value()->has_value());
        QStringList seen;
        // Collects only changes after this point. The exact comparison with "loading" and the
        // outcome below also fails if the notifier reports data between the two requests.
        const auto subscription = _container->listen(
            hv::addAccountNotifierProvider, [&seen](const auto &, const auto &next) { seen << outcomeOf(next); });
        awaitTask(notifier.addAccount(
            {.companyId = u"demo"_s, .userId = u"u1"_s, .password = u"Ab1+%&=x"_s, .role = role}, attribute));
        QCOMPARE(_server.calls, calls);
        QCOMPARE(seen, (QStringList{u"loading"_s, outcome}));
        // Checked in the failing rows too: the password has to reach the repository just as typed,
        // with no escaping of "+", "%" or "&" on the way.
        QCOMPARE(_server.added.at(0).password, u"Ab1+%&=x"_s);
        // Only a success holds an answer to look into; in the other rows the state carries an
        // error.
        if (outcome == u"data"_s) {
            QCOMPARE(notifier.state().value()->value()->userId, u"u1#"_s);
        }
    }

    // The link follows when the role before or after carries one: set for general and cs, removed (null)
    // otherwise. A refusal with success false is an error, and no link request follows it.
    void changing_data()
    {
        // The notifier is told the role before the change, since the new role alone does not show
        // that an old link has to be removed.
        QTest::addColumn<UserRole>("previous");
        QTest::addColumn<QString>("role");
        QTest::addColumn<std::optional<qint64>>("attribute");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("outcome");
        const std::optional<qint64> none;
        QTest::newRow("general to emergency unlinks")
            << UserRole::general << u"heli_emergency"_s << none << QString() << true
            << QStringList{u"PATCH user u1 heli_emergency"_s, u"PUT link u1 null"_s} << u"data"_s;
        // Neither role carries a link, so the change ends after the PATCH.
        QTest::newRow("data admin to emergency") << UserRole::dataAdmin << u"heli_emergency"_s << none << QString()
                                                 << true << QStringList{u"PATCH user u1 heli_emergency"_s} << u"data"_s;
        QTest::newRow("emergency to cs links")
            << UserRole::emergency << u"heli_cs"_s << std::optional<qint64>(5) << QString() << true
            << QStringList{u"PATCH user u1 heli_cs"_s, u"PUT link u1 5"_s} << u"data"_s;
        // The role stays the same and both requests still go: the link depends on the roles
        // involved, not on whether the role changed.
        QTest::newRow("cs, attribute only")
            << UserRole::cs << u"heli_cs"_s << std::optional<qint64>(7) << QString() << true
            << QStringList{u"PATCH user u1 heli_cs"_s, u"PUT link u1 7"_s} << u"data"_s;
        // The request itself succeeds and only its answer says no, hence "other" and not
        // "transport 500". Both roles carry a link, so the missing PUT comes from the refusal
        // alone.
        QTest::newRow("refused with success false")
            << UserRole::general << u"heli_cs"_s << std::optional<qint64>(7) << QString() << false
            << QStringList{u"PATCH user u1 heli_cs"_s} << u"other"_s;
        QTest::newRow("refused between roles without link")
            << UserRole::dataAdmin << u"heli_emergency"_s << none << QString() << false
            << QStringList{u"PATCH user u1 heli_emergency"_s} << u"other"_s;
        QTest::newRow("user request fails")
            << UserRole::general << u"heli_general"_s << std::optional<qint64>(7) << u"modifyUser"_s << true
            << QStringList{u"PATCH user u1 heli_general"_s} << u"transport 500"_s;
        // Same half-done case as in registering, with the same dialog: the user is changed but the
        // link is not.
        QTest::newRow("link fails after the user")
            << UserRole::general << u"heli_general"_s << std::optional<qint64>(7) << u"putLink"_s << true
            << QStringList{u"PATCH user u1 heli_general"_s, u"PUT link u1 7"_s} << kLinkDialog;
    }
    void changing()
    {
        QFETCH(UserRole, previous);
        QFETCH(QString, role);
        QFETCH(std::optional<qint64>, attribute);
        QFETCH(QString, failing);
        QFETCH(bool, success);
        QFETCH(QStringList, calls);
        QFETCH(QString, outcome);
        _server.failing = {failing};
        _server.success = success;
        // Watched, as the dialog watches it: an unwatched notifier is disposed.
        const auto keep = _container->listen(hv::editingAccountNotifierProvider, [](const auto &, const auto &) {});
        auto &notifier = _container->notifier(hv::editingAccountNotifierProvider);
        awaitTask(notifier.editAccount({.companyId = u"demo"_s, .userId = u"u1"_s, .password = {}, .role = role},
                                       attribute, previous));
        QCOMPARE(_server.calls, calls);
        // Only the final state is compared here; the way there through loading is checked in
        // registering.
        QCOMPARE(outcomeOf(notifier.state()), outcome);
        // An empty password still travels (the server keeps the current one).
        QCOMPARE(_server.modified.at(0).password, QString());
        if (outcome == u"data"_s) {
            QVERIFY(notifier.state().value()->value().success);
        }
    }

    // The link before the user when the user shows an attribute, whatever its role; a failed removal of a
    // general or cs user names the dialog that says its link may be gone; success false is a failure.
    void deleting_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withAttribute");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("outcome");
        // The order matters: the link goes before the user it belongs to.
        const QStringList both{u"DELETE link u1"_s, u"DELETE user u1"_s};
        const QStringList userOnly{u"DELETE user u1"_s};
        QTest::newRow("general with attribute") << u"heli_general"_s << true << QString() << true << both << u"data"_s;
        QTest::newRow("cs without attribute") << u"heli_cs"_s << false << QString() << true << userOnly << u"data"_s;
        QTest::newRow("emergency") << u"heli_emergency"_s << false << QString() << true << userOnly << u"data"_s;
        // The attribute decides whether the link is deleted. This role normally has none, yet a
        // user that shows one gets both requests.
        QTest::newRow("data admin with a stale link")
            << u"heli_data_admin"_s << true << QString() << true << both << u"data"_s;
        QTest::newRow("unknown role deletes as general")
            << u"heli_observer"_s << false << QString() << true << userOnly << u"data"_s;
        // Nothing has been deleted yet, so the user request is not sent and the plain transport
        // error stays.
        QTest::newRow("link removal fails") << u"heli_general"_s << true << u"deleteLink"_s << true
                                            << QStringList{u"DELETE link u1"_s} << u"transport 500"_s;
        QTest::newRow("general user fails")
            << u"heli_general"_s << true << u"deleteUser"_s << true << both << kDeleteDialog;
        // The role decides on the dialog, not the attribute: no link was deleted here, yet a cs
        // user still gets it. The data admin row below fails in the same way and stays "transport
        // 500".
        QTest::newRow("cs without attribute fails")
            << u"heli_cs"_s << false << u"deleteUser"_s << true << userOnly << kDeleteDialog;
        QTest::newRow("data admin fails")
            << u"heli_data_admin"_s << false << u"deleteUser"_s << true << userOnly << u"transport 500"_s;
        // An answer with success false leads to the same dialog as a failed request for this role;
        // for the emergency user in the next row it is "other".
        QTest::newRow("general refused") << u"heli_general"_s << true << QString() << false << both << kDeleteDialog;
        QTest::newRow("emergency refused")
            << u"heli_emergency"_s << false << QString() << false << userOnly << u"other"_s;
    }
    void deleting()
    {
        QFETCH(QString, role);
        QFETCH(bool, withAttribute);
        QFETCH(QString, failing);
        QFETCH(bool, success);
        QFETCH(QStringList, calls);
        QFETCH(QString, outcome);
        _server.failing = {failing};
        _server.success = success;
        const auto keep = _container->listen(hv::deleteAccountProvider, [](const auto &, const auto &) {});
        auto &notifier = _container->notifier(hv::deleteAccountProvider);
        // The state starts as data with success false, so having data does not by itself mean that
        // something was deleted.
        QVERIFY(!notifier.state().value()->success);
        awaitTask(notifier.deleteTapAction(user(u"u1"_s, role, withAttribute)));
        QCOMPARE(_server.calls, calls);
        QCOMPARE(outcomeOf(notifier.state()), outcome);
    }

    // A sign-out (and the next sign-in) while the first request of a change travels: its second request is
    // never sent, so it cannot go out under the next session's token.
    void noSecondRequestAfterASignOut_data()
    {
        // "change" picks the notifier, "held" names its first request, which the gate stops, and
        // "calls" lists that request alone. The role is cs with an attribute in all three rows, so
        // a second request would follow if the session stayed.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("registering") << u"add"_s << u"addUser"_s << QStringList{u"POST user u1 heli_cs"_s};
        QTest::newRow("changing") << u"edit"_s << u"modifyUser"_s << QStringList{u"PATCH user u1 heli_cs"_s};
        QTest::newRow("deleting") << u"delete"_s << u"deleteLink"_s << QStringList{u"DELETE link u1"_s};
    }
    void noSecondRequestAfterASignOut()
    {
        QFETCH(QString, change);
        QFETCH(QString, held);
        QFETCH(QStringList, calls);
        auto &session = _container->notifier(hv::sessionStateProvider);
        awaitTask(session.login({.accessToken = u"first"_s, .companyId = u"demo"_s, .userId = u"admin1"_s}));
        // Shared by the test and the fake server: the held request waits on it until open is
        // called.
        const auto gate = std::make_shared<hv::test::Gate>();
        _server.gates[held] = gate;
        const auto keepAdd = _container->listen(hv::addAccountNotifierProvider, [](const auto &, const auto &) {});
        const auto keepEdit = _container->listen(hv::editingAccountNotifierProvider, [](const auto &, const auto &) {});
        const auto keepDelete = _container->listen(hv::deleteAccountProvider, [](const auto &, const auto &) {});
        // Filled by one of the branches below. A QCoro task starts running when it is created, so
        // after the assignment the first request is already waiting at the gate.
        QCoro::Task<> task;
        if (change == u"add"_s) {
            task = _container->notifier(hv::addAccountNotifierProvider)
                       .addAccount({.companyId = u"demo"_s, .userId = u"u1"_s, .role = u"heli_cs"_s}, 3);
        } else if (change == u"edit"_s) {
            task = _container->notifier(hv::editingAccountNotifierProvider)
                       .editAccount({.companyId = u"demo"_s, .userId = u"u1"_s, .role = u"heli_cs"_s}, 3,
                                    UserRole::general);
        } else {
            task = _container->notifier(hv::deleteAccountProvider).deleteTapAction(user(u"u1"_s, u"heli_cs", true));
        }
        awaitTask(session.logout());
        // Someone is signed in again before the reply arrives, so merely asking whether a session
        // exists would let the second request through. It has to be recognised as a different
        // session.
        awaitTask(session.login({.accessToken = u"next"_s, .companyId = u"demo"_s, .userId = u"admin2"_s}));
        gate->open();
        // The first request succeeds, as nothing is set to fail, so the missing second call can
        // only come from the changed session.
        awaitTask(std::move(task));
        QCOMPARE(_server.calls, calls);
    }

    // The user has an attribute, so without the role check a link request would go out first. No
    // state change may be seen either, not even loading.
    void aSystemAdministratorIsNeverDeleted()
    {
        int changes = 0;
        const auto subscription =
            _container->listen(hv::deleteAccountProvider, [&changes](const auto &, const auto &) { ++changes; });
        auto &notifier = _container->notifier(hv::deleteAccountProvider);
        awaitTask(notifier.deleteTapAction(user(u"admin"_s, u"heli_system_admin", true)));
        QCOMPARE(_server.calls, QStringList());
        QCOMPARE(changes, 0);
    }

    // A reply that arrives after the dialog and its notifier are gone is dropped; the registration still
    // ends with its link, so the account is not left half done.
    void aReplyAfterTheDialogClosedIsDropped()
    {
        auto gate = std::make_shared<hv::test::Gate>();
        _server.gates[u"addUser"_s] = gate;
        // Not const, unlike the subscriptions in the other tests, because it is released below to
        // stand for the closed dialog.
        auto subscription = _container->listen(hv::addAccountNotifierProvider, [](const auto &, const auto &) {});
        auto task = _container->notifier(hv::addAccountNotifierProvider)
                        .addAccount({.companyId = u"demo"_s, .userId = u"u1"_s, .role = u"heli_general"_s}, 3);
        // Drops the only listener, and the container then disposes the notifier. The test keeps no
        // reference to it, since that would dangle from here on.
        subscription = {};
        QTRY_VERIFY(!_container->exists(hv::addAccountNotifierProvider));
        gate->open();
        // The rest of the registration runs without its notifier, so the coroutine may use only
        // what it holds itself, and must not write a state.
        awaitTask(std::move(task));
        QCOMPARE(_server.calls, (QStringList{u"POST user u1 heli_general"_s, u"PUT link u1# 3"_s}));
    }
};

// Needs only a QCoreApplication, as the notifiers are tested without any widget.
QTEST_GUILESS_MAIN(TestAccountRequestNotifiers)
#include "tst_account_request_notifiers.moc"
