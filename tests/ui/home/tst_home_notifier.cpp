/*
 * Drives the home's notifier through a sign-in whose reading of the user's details waits at a
 * gate, and checks the exact list of states it passes through. Each row gets a fresh container in
 * which the login user notifier is replaced by the gated one, and a listener turns every new state
 * into a short word. The test starts a run, lets something happen while it waits, then opens the
 * gate and compares the words.
 */
#include <memory>
#include <optional>

#include <QTest>

#include "state/detach.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"
#include "ui/home/home_notifier.h"

using namespace Qt::StringLiterals;
using hv::ProviderContainer;

namespace {

// Reads the user's details only once the gate opens.
class GatedLoginUserNotifier final : public hv::LoginUserNotifier
{
public:
    GatedLoginUserNotifier(hv::Ref ref, std::shared_ptr<hv::test::Gate> gate)
        : LoginUserNotifier(std::move(ref)), _gate(std::move(gate))
    {}

    QCoro::Task<> fetchUserDetail() override
    {
        // The coroutine's own copy keeps the gate alive while it is suspended, even if the
        // notifier holding the member goes away first.
        const std::shared_ptr<hv::test::Gate> gate = _gate;
        co_await *gate;
    }

private:
    std::shared_ptr<hv::test::Gate> _gate;
};

QString describe(const hv::HomeState &state)
{
    if (std::holds_alternative<hv::HomeIdle>(state)) {
        return u"idle"_s;
    }
    if (std::holds_alternative<hv::HomeLoadingUser>(state)) {
        return u"loading"_s;
    }
    // Only the loaded alternative is left here; std::get would throw for a further one, so a new
    // state needs its own branch above.
    return std::get<hv::HomeUserLoaded>(state).setupLocalDb ? u"loaded, setup"_s : u"loaded"_s;
}

} // namespace

class TestHomeNotifier final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        _app.emplace();
        _clock.emplace();
        _gate = std::make_shared<hv::test::Gate>();
        // The lambda reads the gate member when the provider is built, so the gate has to be made
        // before that.
        _container.emplace(*_clock, std::vector{hv::loginUserNotifierProvider.overrideWith([this](hv::Ref ref) {
            return std::shared_ptr<hv::LoginUserNotifier>(
                std::make_shared<GatedLoginUserNotifier>(std::move(ref), _gate));
        })});
        _states.clear();
        _subscription =
            _container->listen(hv::homeNotifierProvider,
                               [this](const hv::HomeState &, const hv::HomeState &next) { _states << describe(next); });
    }

    void cleanup()
    {
        // Torn down in the reverse order of init: the listener goes before its container, and the
        // container before the clock it was given.
        _subscription = {};
        _container.reset();
        _clock.reset();
        _app.reset();
    }

    // The home goes on once the user's details are read, through the setup when it was pending at the
    // sign-in. A sign-out while they load drops the run; a second sign-in meanwhile overtakes the first.
    void signInRuns_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("nothing") << QString() << QStringList{u"loading"_s, u"loaded, setup"_s};
        QTest::newRow("sign-out") << u"sign-out"_s << QStringList{u"loading"_s, u"idle"_s};
        QTest::newRow("another sign-in") << u"sign-in"_s << QStringList{u"loading"_s, u"loaded"_s};
    }
    void signInRuns()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, states);
        hv::HomeNotifier &notifier = _container->notifier(hv::homeNotifierProvider);
        _container->set(hv::shouldSetupLocalDbProvider, true);
        // The run is not awaited, since it cannot end before the gate opens further down.
        hv::detach(notifier.loadSignedInUser());
        if (meanwhile == u"sign-out"_s) {
            QVERIFY(notifier.signedOut());
        } else if (meanwhile == u"sign-in"_s) {
            // With the setup no longer pending, only the second run can give a plain "loaded"; a
            // surviving first run would add "loaded, setup".
            _container->set(hv::shouldSetupLocalDbProvider, false);
            hv::detach(notifier.loadSignedInUser());
        }
        // No events are processed before the comparison, so the waiting runs have to finish inside
        // this call.
        _gate->open();
        QCOMPARE(_states, states);
    }

private:
    std::optional<hv::test::AppFixture> _app;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<ProviderContainer> _container;
    std::shared_ptr<hv::test::Gate> _gate;
    hv::ProviderSubscription _subscription;
    QStringList _states;
};

QTEST_MAIN(TestHomeNotifier)
#include "tst_home_notifier.moc"
