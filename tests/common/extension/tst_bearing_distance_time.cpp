// The detail's bearing, distance and flight time line from the user's base.
#include <memory>

#include <QTest>

#include "common/constant/user_role.h"
#include "common/extension/bearing_distance_time.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"

using namespace Qt::StringLiterals;
using hv::RendezvousPoint;
using hv::User;
using hv::UserRole;

namespace {

// The base hangs off the account attribute through a shared pointer. A missing latitude or
// longitude leaves a base without a position, which is a different case from a user with no
// account attribute at all.
User userAt(UserRole role, std::optional<double> latitude, std::optional<double> longitude, qint64 speed)
{
    auto base = std::make_shared<hv::Location>(
        hv::Location{.locationId = 1, .locationName = u"基地"_s, .latitude = latitude, .longitude = longitude});
    base->flightSpeed = speed;
    User user{.userId = u"u"_s, .role = hv::code(role).toString()};
    user.accountAttribute = hv::AccountAttribute{.location = base};
    return user;
}

RendezvousPoint pointAt(double latitude, double longitude)
{
    return RendezvousPoint{.latitude = latitude, .longitude = longitude};
}

} // namespace

// addColumn and QFETCH pass these values through Qt's meta-type system, which needs the
// declarations at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(User)
Q_DECLARE_METATYPE(RendezvousPoint)

class TestBearingDistanceTime final : public QObject
{
    Q_OBJECT

private slots:
    void lineByRoleAndPosition_data()
    {
        QTest::addColumn<User>("user");
        QTest::addColumn<RendezvousPoint>("point");
        QTest::addColumn<QString>("line");
        const RendezvousPoint east = pointAt(35.0, 139.2);
        // Base, speed and target are complete in these rows, so the lone hyphen can come from
        // nothing but the role.
        for (const UserRole role : {UserRole::dataAdmin, UserRole::systemAdmin, UserRole::emergency}) {
            QTest::addRow("%s", qPrintable(hv::code(role).toString()))
                << userAt(role, 35.0, 139.0, 120) << east << u"-"_s;
        }
        // (0, 0) to (1, 1): 156 899.6 m at 45.19°, 84.8 nm, 156.9 km; 42.4 minutes at 120 kt.
        QTest::newRow("general") << userAt(UserRole::general, 0.0, 0.0, 120) << pointAt(1.0, 1.0)
                                 << u"45 / 84.8nm 156.9km / 42分"_s;
        // Zero distance keeps the full line with zeros; it does not turn into the hyphen.
        QTest::newRow("cs, the same place")
            << userAt(UserRole::cs, 35.0, 139.0, 120) << pointAt(35.0, 139.0) << u"0 / 0.0nm 0.0km / 0分"_s;
        // Along the equator the formula has no solution.
        QTest::newRow("cs, no solution") << userAt(UserRole::cs, 0.0, 0.0, 120) << pointAt(0.0, 1.0)
                                         << u"0 / 0.0nm 0.0km / 0分"_s;
        // With no attribute the start falls back to (0, 0) and there is no speed, so bearing and
        // distance match the first general row while the time reads 0.
        QTest::newRow("general without attribute, from 0, 0")
            << User{.userId = u"u"_s, .role = hv::code(UserRole::general).toString()} << pointAt(1.0, 1.0)
            << u"45 / 84.8nm 156.9km / 0分"_s;
        // Here the position alone falls back to (0, 0). The speed still counts: 84.8 / 120 * 60 =
        // 42.4, shown as 42.
        QTest::newRow("base without position") << userAt(UserRole::cs, std::nullopt, std::nullopt, 120)
                                               << pointAt(1.0, 1.0) << u"45 / 84.8nm 156.9km / 42分"_s;
    }

    void lineByRoleAndPosition()
    {
        QFETCH(User, user);
        QFETCH(RendezvousPoint, point);
        QFETCH(QString, line);
        QCOMPARE(hv::bearingDistanceTimeText(user, point), line);
    }
};

QTEST_MAIN(TestBearingDistanceTime)
#include "tst_bearing_distance_time.moc"
