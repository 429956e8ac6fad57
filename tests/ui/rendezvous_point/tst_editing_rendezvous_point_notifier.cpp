// The rendezvous-point form's state: the offered bases by role, readiness, range clearing, the dropdowns'
// setters, filling it from a stored point and the body it sends.
#include <functional>
#include <memory>
#include <optional>

#include <QTest>

#include <qcoro/qcorotimer.h>

#include "common/constant/user_role.h"
#include "model/entity/auth.h"
#include "platform/http/transport_error.h"
#include "state/form/coordinate_parts_controller.h"
#include "state/form/focus_node.h"
#include "state/form/text_controller.h"
#include "state/provider_container.h"
#include "state/shared_preference.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/printable.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;
using hv::EditingRendezvousPointNotifier;
using hv::Location;
using hv::ProviderContainer;
using hv::RendezvousPoint;
using hv::TextController;
using hv::UserRole;

namespace {

using Bases = QList<std::shared_ptr<Location>>;
using Part = hv::CoordinatePartsController::Part;
using Box = std::function<TextController *(const EditingRendezvousPointNotifier &)>;

// Sets only the id and the name and leaves the other members at their defaults. Tests compare
// bases by id, while a stored point finds its base through the name.
std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

// Reduces the bases to their ids in order, so one comparison checks both which bases are offered
// and how they are sorted, and it doesn't depend on which shared_ptr holds them.
QList<qint64> idsOf(const hv::ConstList<std::shared_ptr<Location>> &bases)
{
    QList<qint64> ids;
    for (const auto &b : bases) {
        ids << b->locationId;
    }
    return ids;
}

// Everything the readiness asks for, in range.
void fillAll(EditingRendezvousPointNotifier &form)
{
    // Takes the first offered base, or a made-up one when the form offers none, so that an empty
    // list doesn't stop the fill.
    form.onLocationChanged(form.state().locations.isEmpty() ? base(1, u"札幌"_s) : form.state().locations[0]);
    form.rendezvousPointNameEditController()->setText(u"北広場"_s);
    form.gpsNumberEditController()->setText(u"A100"_s);
    // The prefecture has to come before the city: a change to another prefecture clears the city
    // code, so the reverse order would leave the form without one and not ready.
    form.onPrefectureChanged(hv::Prefecture{u"01"_s, u"北海道"_s});
    form.onCityChanged(hv::City{.cityCode = u"01101"_s, .prefectureCode = u"01"_s, .cityName = u"札幌市"_s});
    // Degrees, minutes and seconds of the latitude, then of the longitude: 43° 3' 30", 141° 21'
    // 10". The loop hands them out by position, so this order must match that of kParts, and
    // kParts may not have more entries than this list.
    const QStringList position{u"43"_s, u"3"_s, u"30"_s, u"141"_s, u"21"_s, u"10"_s};
    qsizetype next = 0;
    for (const Part part : hv::CoordinatePartsController::kParts) {
        form.coordinates().box(part)->setText(position.at(next++));
    }
}

// Gains and then loses the focus, so a listener on the node sees two changes. A form that clears
// at either of them passes through here.
void toggleFocus(hv::FocusNode *node)
{
    node->setHasFocus(true);
    node->setHasFocus(false);
}

} // namespace

// Lets QTest carry a Box as a data column for QFETCH. The macro must stand at global scope, hence
// its place after the unnamed namespace.
Q_DECLARE_METATYPE(Box)

class TestEditingRendezvousPointNotifier final : public QObject
{
    Q_OBJECT

private:
    // The members are optionals so that init() can build them anew for each test and cleanup() can
    // destroy them in a chosen order.
    std::optional<hv::test::AppFixture> _fixture;
    std::optional<hv::test::FakeClock> _clock;
    std::optional<ProviderContainer> _container;
    std::optional<hv::ProviderSubscription> _keepBases;
    std::optional<hv::ProviderSubscription> _keepForm;
    // The fake fetch reads this flag and _listLate when it runs, not when the container is built,
    // so a test can still set them after init().
    bool _listFails = false;
    bool _listLate = false;
    const Bases _bases{base(1, u"札幌"_s), base(2, u"旭川"_s), base(3, u"函館"_s)};

    // Opens the form for a signed-in role, over the given base list (none: not loaded).
    EditingRendezvousPointNotifier &open(UserRole role, std::optional<Bases> bases,
                                         std::shared_ptr<hv::LocationGroup> csGroup = nullptr)
    {
        // The login is awaited and the user set before the form's provider is first listened to,
        // so the role is in place when the form comes to life.
        hv::test::awaitTask(hv::SharedPreference::login(hv::Auth{.role = hv::code(role).toString()}));
        auto user = std::make_shared<hv::User>(hv::User{.userId = u"u"_s, .role = hv::code(role).toString()});
        if (csGroup) {
            user->accountAttribute = hv::AccountAttribute{.csManagementGroup = std::move(csGroup)};
        }
        _container->set(hv::loginUserProvider, user);
        _keepBases.emplace(_container->listen(hv::locationNotifierProvider, [](const auto &, const auto &) {}));
        // What counts is whether a list was passed: without one the fetch fails, which is how a
        // test gets "not loaded". With one, the fake answers with _bases.
        _listFails = !bases;
        // Waits until the fetch has succeeded or failed, so the form opened below meets a settled
        // list. aListArrivingLaterIsTheSnapshot covers the other order.
        hv::test::awaitTask(_container->notifier(hv::locationNotifierProvider).fetchLocations());
        _keepForm.emplace(_container->listen(hv::editingRendezvousPointProvider, [](const auto &, const auto &) {}));
        return _container->notifier(hv::editingRendezvousPointProvider);
    }

    EditingRendezvousPointNotifier &openAdmin() { return open(UserRole::dataAdmin, _bases); }

private slots:
    void init()
    {
        _fixture.emplace();
        // A fixed time makes the default register date predictable: aNewFormHasTheDefaults
        // compares with it, and the body sends it as 2025-05-15.
        _clock.emplace(QDateTime(QDate(2025, 5, 15), QTime(9, 30)));
        // The base list answers at once from the table the test gives.
        _container.emplace(*_clock, std::vector{hv::locationNotifierProvider.overrideWith([this](hv::Ref) {
            return std::make_unique<hv::LocationNotifier>([this]() -> QCoro::Task<hv::Result<Bases>> {
                // The 20 ms pause suspends the fetch and lets the event loop run, so the test can
                // open and fill the form before the list arrives.
                if (_listLate) {
                    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                }
                if (_listFails) {
                    co_return hv::Failure{
                        std::make_shared<const hv::TransportError>(hv::TransportErrorKind::connectionError)};
                }
                co_return hv::Success<Bases>{_bases};
            });
        })});
    }

    void cleanup()
    {
        // open() doesn't touch this flag, so without the reset the tests after the late one would
        // get a delayed list too. _listFails needs no reset, because open() and the late test both
        // set it.
        _listLate = false;
        // Tears down in the reverse order of building: the subscriptions go before the container
        // they came from, and the container before the clock it was given.
        _keepForm.reset();
        _keepBases.reset();
        _container.reset();
        _clock.reset();
        _fixture.reset();
    }

    void aNewFormHasTheDefaults()
    {
        const auto &form = openAdmin();
        const auto &s = form.state();
        QCOMPARE(s.rendezvousPointStatus, hv::RendezvousPointStatus::enabled);
        QCOMPARE(s.adiz, hv::Adiz::N);
        QCOMPARE(s.rendezvousPointType, hv::RendezvousPointType::none);
        QCOMPARE(s.rendezvousPointBubbleBackgroundColor, hv::RendezvousPointBubbleBackgroundColor::white);
        // A new form is dated with the container's clock, not the system time. A stored point
        // without a date loses this default again.
        QCOMPARE(s.registerDate, std::optional<QDateTime>(_clock->now()));
        QVERIFY(!s.location);
        QVERIFY(!s.isReadyToSend);
        QCOMPARE(form.gpsNumberEditController()->text(), QString());
        QCOMPARE(form.precautionsEditController()->text(), QString());
    }

    // A data administrator is offered the whole list; anyone else the CS group's bases found in the list, in the
    // group's order.
    void offeredBasesFollowTheRole_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("withGroup");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("dataAdmin") << UserRole::dataAdmin << false << true << QList<qint64>{1, 2, 3};
        QTest::newRow("dataAdmin, list not loaded") << UserRole::dataAdmin << false << false << QList<qint64>{};
        // The group holds 3, 99 and 1. Base 99 isn't in the loaded list and drops out, which
        // leaves 3, 1 and not the list's own order 1, 3.
        QTest::newRow("cs: group order, unknown skipped") << UserRole::cs << true << true << QList<qint64>{3, 1};
        QTest::newRow("cs without a CS group") << UserRole::cs << false << true << QList<qint64>{};
        // The group's own bases aren't enough: until the list has loaded there is nothing to find
        // them in, so nothing is offered.
        QTest::newRow("cs, list not loaded") << UserRole::cs << true << false << QList<qint64>{};
    }

    void offeredBasesFollowTheRole()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, withGroup);
        QFETCH(bool, loaded);
        QFETCH(QList<qint64>, ids);
        auto group = std::make_shared<hv::LocationGroup>(
            hv::LocationGroup{.locationGroupId = 7,
                              .locations = hv::ConstList<std::shared_ptr<Location>>{
                                  base(3, u"函館"_s), base(99, u"どこか"_s), base(1, u"札幌"_s)}});
        const auto &form =
            open(role, loaded ? std::optional<Bases>(_bases) : std::nullopt, withGroup ? group : nullptr);
        QCOMPARE(idsOf(form.state().locations), ids);
    }

    // A form opened while the base list still loads (a cs user's management page does not load it) takes the
    // first list that arrives, and a point set up meanwhile finds its base in it, still not ready.
    void aListArrivingLaterIsTheSnapshot()
    {
        // Signs in by hand instead of through open(), because open() waits for the list before it
        // creates the form, and this test needs the form first.
        hv::test::awaitTask(hv::SharedPreference::login(hv::Auth{.role = hv::code(UserRole::cs).toString()}));
        auto user = std::make_shared<hv::User>(hv::User{.userId = u"u"_s, .role = hv::code(UserRole::cs).toString()});
        user->accountAttribute = hv::AccountAttribute{
            .csManagementGroup = std::make_shared<hv::LocationGroup>(hv::LocationGroup{
                .locationGroupId = 7,
                .locations = hv::ConstList<std::shared_ptr<Location>>{base(3, u"函館"_s), base(1, u"札幌"_s)}})};
        _container->set(hv::loginUserProvider, user);
        _listFails = false;
        _listLate = true;
        _keepForm.emplace(_container->listen(hv::editingRendezvousPointProvider, [](const auto &, const auto &) {}));
        auto &form = _container->notifier(hv::editingRendezvousPointProvider);
        QVERIFY(form.state().locations.isEmpty());
        // The point names its base and carries no base id, so the form must look "札幌" up among the
        // offered bases. With none offered yet, the location stays empty.
        form.setupEditingRendezvousPoint(std::make_shared<const RendezvousPoint>(
            RendezvousPoint{.rendezvousPointId = 4, .rendezvousPointName = u"河川敷"_s, .locationName = u"札幌"_s}));
        QVERIFY(!form.state().location);

        // Polls while the event loop runs, until the delayed list has come in. The ids follow the
        // group's order 3, 1, as they do for a form opened after the load.
        QTRY_COMPARE(idsOf(form.state().locations), (QList<qint64>{3, 1}));
        QVERIFY(form.state().location);
        QCOMPARE(form.state().location->locationId, 1);
        // Finding the base late fills in the location but doesn't count as an edit, so it must not
        // make the form ready.
        QVERIFY(!form.state().isReadyToSend);
    }

    // Both ranges include their ends: 20 to 46 for the latitude and 122 to 154 for the longitude.
    // Each end is tried together with its first value outside.
    void degreesBoundReadiness_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ready");
        const Box lat = [](const EditingRendezvousPointNotifier &f) { return f.coordinates().box(Part::latitudeDeg); };
        const Box lon = [](const EditingRendezvousPointNotifier &f) { return f.coordinates().box(Part::longitudeDeg); };
        QTest::newRow("latitude 19") << lat << u"19"_s << false;
        QTest::newRow("latitude 20") << lat << u"20"_s << true;
        QTest::newRow("latitude 46") << lat << u"46"_s << true;
        QTest::newRow("latitude 47") << lat << u"47"_s << false;
        // The text is read as a number, so a leading zero doesn't matter: "046" counts as 46,
        // which lies in range.
        QTest::newRow("latitude 046") << lat << u"046"_s << true;
        QTest::newRow("latitude empty") << lat << QString() << false;
        QTest::newRow("longitude 121") << lon << u"121"_s << false;
        QTest::newRow("longitude 122") << lon << u"122"_s << true;
        QTest::newRow("longitude 154") << lon << u"154"_s << true;
        QTest::newRow("longitude 155") << lon << u"155"_s << false;
        // A pointer to a member function fits a Box too: std::function calls it on the form it is
        // given. This row shows that a required text box affects readiness in the same way as the
        // degrees.
        QTest::newRow("GPS number emptied")
            << Box(&EditingRendezvousPointNotifier::gpsNumberEditController) << QString() << false;
    }

    void degreesBoundReadiness()
    {
        QFETCH(Box, box);
        QFETCH(QString, text);
        QFETCH(bool, ready);
        auto &form = openAdmin();
        fillAll(form);
        // Makes sure the form is ready before one box is changed, so a later "not ready" can come
        // from that box alone.
        QVERIFY(form.state().isReadyToSend);
        box(form)->setText(text);
        QCOMPARE(form.state().isReadyToSend, ready);
        // Checks that the state holds the parsed number 46 and not merely that the text was
        // accepted.
        if (text == u"046"_s) {
            QCOMPARE(form.state().latitudeDeg, std::optional<qint64>(46));
        }
    }

    // Minutes are not part of readiness: an out-of-range one is dropped only when its box's focus changes.
    void aMinuteOutOfRangeIsClearedAtTheFocusChange()
    {
        auto &form = openAdmin();
        fillAll(form);
        // 59 is the largest valid minute and must survive the focus change. 75 and 60 below are
        // outside the range.
        form.coordinates().box(Part::latitudeMin)->setText(u"59"_s);
        toggleFocus(form.coordinates().focusNode(Part::latitudeMin));
        QCOMPARE(form.coordinates().box(Part::latitudeMin)->text(), u"59"_s);
        form.coordinates().box(Part::latitudeMin)->setText(u"75"_s);
        // The box holds 75, yet the form stays ready, since no focus change has happened to drop
        // the value.
        QVERIFY(form.state().isReadyToSend);
        toggleFocus(form.coordinates().focusNode(Part::latitudeMin));
        QCOMPARE(form.coordinates().box(Part::latitudeMin)->text(), QString());
        // The clearing reaches the state as well as the box. A missing minute does cost readiness,
        // although an out-of-range one didn't.
        QCOMPARE(form.state().latitudeMin, std::nullopt);
        QVERIFY(!form.state().isReadyToSend);
        form.coordinates().box(Part::longitudeMin)->setText(u"60"_s);
        // Here the node only gains the focus, which shows that the value is dropped on entering
        // the box too, not just on leaving it.
        form.coordinates().focusNode(Part::longitudeMin)->setHasFocus(true);
        QCOMPARE(form.coordinates().box(Part::longitudeMin)->text(), QString());
    }

    void anotherPrefectureClearsCityAndFireHeadquarters()
    {
        auto &form = openAdmin();
        fillAll(form);
        form.onFireHeadquartersChanged(u"札幌市消防局"_s);
        // Choosing the same prefecture again is no change, so the city and the fire headquarters
        // stay. Only the different code "02" below clears them.
        form.onPrefectureChanged(hv::Prefecture{u"01"_s, u"北海道"_s});
        QCOMPARE(form.state().cityCode, std::optional<QString>(u"01101"_s));
        QCOMPARE(form.state().fireHeadquarters, std::optional<QString>(u"札幌市消防局"_s));
        form.onPrefectureChanged(hv::Prefecture{u"02"_s, u"青森県"_s});
        QCOMPARE(form.state().prefectureCode, std::optional<QString>(u"02"_s));
        QCOMPARE(form.state().cityCode, std::nullopt);
        QCOMPARE(form.state().fireHeadquarters, std::nullopt);
        QVERIFY(!form.state().isReadyToSend);
    }

    // The prefill writes the boxes first (their listeners run) and then the whole state, not ready until an edit;
    // the point is sent back as stored: truncated seconds, a disabled status, no date.
    void aStoredPointIsSentBackAsStored()
    {
        auto &form = openAdmin();
        // Set before the prefill to show that the flag outlives it, although
        // setupEditingRendezvousPoint replaces the rest of the state.
        form.updateIsDuplicatedGpsNumber(true);
        const auto point =
            std::make_shared<const RendezvousPoint>(RendezvousPoint{.rendezvousPointId = 42,
                                                                    .rendezvousPointName = u"北広場"_s,
                                                                    .rendezvousPointStatus = 2,
                                                                    .locationName = u"旭川"_s,
                                                                    .mapPage = u"p-1"_s,
                                                                    .gpsNumber = u"A100"_s,
                                                                    .fireHeadquarters = u"旭川市消防本部"_s,
                                                                    .prefectureCode = u"01"_s,
                                                                    .cityCode = u"01204"_s,
                                                                    .elevation = 120,
                                                                    .latitudeDms = hv::DegMinSec{43, 46, 12.7},
                                                                    .longitudeDms = hv::DegMinSec{142, 21, 59.9},
                                                                    .rendezvousPointBubbleBackgroundColor = u"4"_s});
        // The base is found by its name "旭川", which gives id 2, and status 2 becomes disabled.
        form.setupEditingRendezvousPoint(point);
        const auto &s = form.state();
        QVERIFY(!s.isReadyToSend);
        QVERIFY(s.isDuplicatedGpsNumber);
        QCOMPARE(s.location ? s.location->locationId : 0, 2);
        QCOMPARE(s.rendezvousPointStatus, hv::RendezvousPointStatus::disabled);
        // The point has no date, so the prefill must remove the default date of a new form.
        // Otherwise saving an old point would give it today's date.
        QCOMPARE(s.registerDate, std::nullopt);
        QCOMPARE(form.mapPageEditController()->text(), u"p-1"_s);
        // Seconds are cut, not rounded: 12.7 shows as 12 and 59.9 as 59. Rounding the second one
        // would give 60, which is no valid second.
        QCOMPARE(form.coordinates().box(Part::latitudeSec)->text(), u"12"_s);
        QCOMPARE(form.coordinates().box(Part::longitudeSec)->text(), u"59"_s);
        QCOMPARE(form.elevationEditController()->text(), u"120"_s);
        QCOMPARE(idsOf(s.locations), (QList<qint64>{1, 2, 3}));

        form.remarksEditController()->setText(u"夜間不可"_s);
        // This call after the remarks edit is the edit that turns readiness on. The values from
        // the prefill already suffice, so nothing else has to be filled in.
        form.onUnnessesarryTextChanged();
        QVERIFY(form.state().isReadyToSend);
        const auto body = form.body({u"ph"_s}, {});
        QVERIFY(body);
        QCOMPARE(body->rendezvousPointId, std::optional<qint64>(42));
        QCOMPARE(body->rendezvousPointStatus, 2);
        // A missing date is sent as an empty string and not left out.
        QCOMPARE(body->registeredAt, QString());
        // The body takes the seconds as the box shows them, so 12 is sent although 12.7 was
        // stored.
        QCOMPARE(body->latitudeDms, (hv::DegMinSec{43, 46, 12}));
        QCOMPARE(body->remarks, u"夜間不可"_s);
        QCOMPARE(body->locationId, 2);
        QCOMPARE(body->rendezvousPointBubbleBackgroundColor, u"4"_s);
        QCOMPARE(body->vicinityPhotoFileIds, hv::ConstList<QString>{u"ph"_s});
    }

    void elevationIsSentAsANumberOrNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("elevation");
        // An empty box must give no value rather than 0, since 0 would be a real elevation.
        QTest::newRow("empty") << QString() << std::optional<qint64>();
        QTest::newRow("leading zeros") << u"00120"_s << std::optional<qint64>(120);
    }

    void elevationIsSentAsANumberOrNothing()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, elevation);
        auto &form = openAdmin();
        fillAll(form);
        form.elevationEditController()->setText(text);
        const auto body = form.body({}, {});
        QVERIFY(body);
        QCOMPARE(body->elevation, elevation);
        QCOMPARE(body->registeredAt, u"2025-05-15"_s);
        // fillAll() doesn't choose a fire headquarters. The form is complete without one, and the
        // body then holds no value instead of an empty string.
        QCOMPARE(body->fireHeadquarters, std::nullopt);
    }

    void noBaseGivesNoBody()
    {
        // A cs user without a CS group is offered no base, so the form has no location. body()
        // then returns nothing, and a caller must check the result before using it.
        auto &form = open(UserRole::cs, _bases);
        QVERIFY(!form.body({}, {}));
    }
};

QTEST_MAIN(TestEditingRendezvousPointNotifier)
#include "tst_editing_rendezvous_point_notifier.moc"
