/*
 * Builds a small fixed set of rendezvous points, groups, prefectures and cities, and stores it in
 * a fresh database for one test case. The tables are turned into new entity objects at each call,
 * and put() writes the four collections through one transaction, so a test can state its expected
 * results as ids read off the tables. RpStore opens a database in a temporary folder, fills it
 * with put() and then lays a provider container over it whose isarProvider yields that database.
 * Setup and teardown block until their tasks are done, and the container has to go before the
 * database is closed.
 */
#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "model/entity/city.h"
#include "model/entity/location_group.h"
#include "model/entity/operational_schemas.h"
#include "model/entity/prefecture.h"
#include "model/entity/rendezvous_point.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "state/provider.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

namespace hv::test {

// A few rendezvous points over two groups and an ungrouped base: fire headquarters stored with blanks
// around (one with U+3000), one name under two ids, a missing status, GPS numbers that test the wildcard,
// a name with "[" and a point without longitude.
struct RpFixture {
    // One row of the table in points(). The rows are filled by position, so a field moved or
    // inserted here shifts the values of each row, and neighbouring strings would swap without a
    // compile error.
    struct Point {
        qint64 id;
        QString base;
        QString prefectureCode;
        QString prefectureName;
        std::optional<QString> fireHeadquarters;
        std::optional<qint64> fireHeadquartersId;
        QString cityCode;
        QString cityName;
        QString gps;
        QString name;
        qint64 type;
        // The tests expect 0 to be found with the status box ticked, 1 and a missing status only
        // with it unticked, and 2 in neither case.
        std::optional<qint64> status;
        std::optional<QString> sub = std::nullopt;
    };

    // Makes new objects at each call, so a test may take one, for example at(6) for id 7, give it
    // another id and store it as a further point without changing what later calls return.
    static QList<std::shared_ptr<RendezvousPoint>> points()
    {
        // The ids are written into the expected lists of the tests, so a new row or a changed
        // base, status, type or GPS number can alter many of them. The number of rows, 11, is
        // checked too.
        const QList<Point> rows{
            {1, QStringLiteral("A基地"), QStringLiteral("13"), QStringLiteral("東京都"),
             QStringLiteral(" 中央消防本部"), 5, QStringLiteral("13102"), QStringLiteral("中央区"), QStringLiteral("1"),
             QStringLiteral("北RP"), 0, 0},
            {2, QStringLiteral("A基地"), QStringLiteral("13"), QStringLiteral("東京都"),
             QStringLiteral("中央消防本部　"), 2, QStringLiteral("13101"), QStringLiteral("千代田区"),
             QStringLiteral("10"), QStringLiteral("[A]広場"), 1, 0},
            {3, QStringLiteral("A基地"), QStringLiteral("13"), QStringLiteral("東京都"), QStringLiteral("港消防本部"),
             3, QStringLiteral("13103"), QStringLiteral("港区"), QStringLiteral("012"), QStringLiteral("南RP"), 2, 1},
            {4, QStringLiteral("A基地"), QStringLiteral("14"), QStringLiteral("神奈川県"), QStringLiteral("横浜消防局"),
             7, QStringLiteral("14100"), QStringLiteral("横浜市"), QStringLiteral("1203"), QStringLiteral("港RP"), 1,
             std::nullopt},
            {5, QStringLiteral("B基地"), QStringLiteral("13"), QStringLiteral("東京都"), QStringLiteral("中央消防本部"),
             2, QStringLiteral("13102"), QStringLiteral("中央区"), QStringLiteral("ab"), QStringLiteral("東RP"), 0, 0},
            {6, QStringLiteral("B基地"), QStringLiteral("11"), QStringLiteral("埼玉県"), std::nullopt, std::nullopt,
             QStringLiteral("11100"), QStringLiteral("さいたま市"), QStringLiteral("AB"), QStringLiteral("西RP"), 0, 0},
            {7, QStringLiteral("C基地"), QStringLiteral("14"), QStringLiteral("神奈川県"), QStringLiteral("横浜消防局"),
             7, QStringLiteral("14100"), QStringLiteral("横浜市"), QStringLiteral("5"), QStringLiteral("西RP"), 0, 0},
            {8, QStringLiteral("D基地"), QStringLiteral("13"), QStringLiteral("東京都"), QStringLiteral("中央消防本部"),
             2, QStringLiteral("13102"), QStringLiteral("中央区"), QStringLiteral("7"), QStringLiteral("外RP"), 0, 0},
            {9, QString(), QStringLiteral("13"), QStringLiteral("東京都"), std::nullopt, std::nullopt,
             QStringLiteral("13101"), QStringLiteral("千代田区"), QStringLiteral("9"), QStringLiteral("空RP"), 0, 0},
            {10, QStringLiteral("A基地"), QStringLiteral("13"), QStringLiteral("東京都"), QStringLiteral("港消防本部"),
             3, QStringLiteral("13103"), QStringLiteral("港区"), QStringLiteral("11"), QStringLiteral("経度なし"), 0,
             0},
            {11, QStringLiteral("A基地"), QStringLiteral("13"), QStringLiteral("東京都"), QStringLiteral("港消防本部"),
             3, QStringLiteral("13103"), QStringLiteral("港区"), QStringLiteral("2"), QStringLiteral("廃止RP"), 0, 2},
        };
        QList<std::shared_ptr<RendezvousPoint>> result;
        for (const Point &row : rows) {
            auto point = std::make_shared<RendezvousPoint>();
            point->rendezvousPointId = row.id;
            point->locationName = row.base;
            point->prefectureCode = row.prefectureCode;
            point->prefectureName = row.prefectureName;
            point->fireHeadquarters = row.fireHeadquarters;
            point->fireHeadquartersId = row.fireHeadquartersId;
            point->cityCode = row.cityCode;
            point->cityName = row.cityName;
            point->gpsNumber = row.gps;
            point->rendezvousPointName = row.name;
            point->rendezvousPointType = row.type;
            point->rendezvousPointStatus = row.status;
            // The same codes for each point, so sorting by management code leaves the GPS number
            // and then the id to decide the order.
            point->managementCodeSub = QStringLiteral("S");
            point->managementCodeMajor = QStringLiteral("M");
            // Coordinates follow from the id: id 7 lies at 35.07, 139.07.
            point->latitude = 35.0 + double(row.id) / 100;
            // Id 10 keeps its latitude but gets no longitude. Its status is 0, so it still has to
            // turn up in searches.
            if (row.id != 10) {
                point->longitude = 139.0 + double(row.id) / 100;
            }
            result.append(point);
        }
        return result;
    }

    // Builds a group whose bases keep the order given, which the tests then expect in the list of
    // offered bases. An empty name is kept as an entry, and an empty list gives a group without
    // bases.
    static std::shared_ptr<LocationGroup> group(qint64 id, const QString &name, const QStringList &bases)
    {
        auto group = std::make_shared<LocationGroup>();
        group->locationGroupId = id;
        group->locationGroupName = name;
        QList<EmbeddedLocation> locations;
        for (const QString &base : bases) {
            locations.append(EmbeddedLocation{.locationName = base});
        }
        group->embeddedLocation = ConstList<EmbeddedLocation>(locations);
        return group;
    }

    // Group 1 lists A and B (and an empty name), group 2 C, A again and a base without points, group 3
    // only that base. D is in no group.
    static QList<std::shared_ptr<LocationGroup>> groups()
    {
        // A基地 stands in two groups so that joining them must name it once: groups 1 and 2 together
        // offer A, B, C, while group 2 alone offers C, A.
        return {group(1, QStringLiteral("第1グループ"), {QStringLiteral("A基地"), QString(), QStringLiteral("B基地")}),
                group(2, QStringLiteral("第2グループ"),
                      {QStringLiteral("C基地"), QStringLiteral("A基地"), QStringLiteral("空き基地")}),
                group(3, QStringLiteral("第3グループ"), {QStringLiteral("空き基地")})};
    }

    static QList<std::shared_ptr<Prefecture>> prefectures()
    {
        // Code 27 has no point in the table. It shows whether a list holds all stored prefectures
        // or just those that have points at the offered bases.
        QList<std::shared_ptr<Prefecture>> result;
        for (const auto &[code, name] :
             QList<std::pair<QString, QString>>{{QStringLiteral("11"), QStringLiteral("埼玉県")},
                                                {QStringLiteral("13"), QStringLiteral("東京都")},
                                                {QStringLiteral("14"), QStringLiteral("神奈川県")},
                                                {QStringLiteral("27"), QStringLiteral("大阪府")}}) {
            result.append(std::make_shared<Prefecture>(Prefecture{.prefectureCode = code, .prefectureName = name}));
        }
        return result;
    }

    // Stores all of the above.
    static void put(WriteTxn &txn)
    {
        // All four collections go into the caller's transaction, so a reader sees the whole
        // fixture or none of it.
        txn.collection(rendezvousPointSchema()).putAll(points());
        txn.collection(locationGroupSchema()).putAll(groups());
        txn.collection(prefectureSchema()).putAll(prefectures());
        txn.collection(citySchema()).putAll(cities());
    }

    static QList<std::shared_ptr<City>> cities()
    {
        // The prefecture code is the first two digits of the city code, so "13102" belongs to
        // "13"; a city code given here must start with a prefecture code from prefectures().
        const auto city = [](const QString &code, const QString &name, std::optional<QString> ruby) {
            return std::make_shared<City>(City{
                .cityCode = code, .prefectureCode = code.left(2), .cityName = name, .cityNameRuby = std::move(ruby)});
        };
        // 新宿区 has no point and さいたま市 no reading, so a city list drawn from the points has to leave
        // out the first and cope with the second.
        return {city(QStringLiteral("11100"), QStringLiteral("さいたま市"), std::nullopt),
                city(QStringLiteral("13101"), QStringLiteral("千代田区"), QStringLiteral("ちよだく")),
                city(QStringLiteral("13102"), QStringLiteral("中央区"), QStringLiteral("ちゅうおうく")),
                city(QStringLiteral("13103"), QStringLiteral("港区"), QStringLiteral("みなとく")),
                city(QStringLiteral("13104"), QStringLiteral("新宿区"), QStringLiteral("しんじゅくく")),
                city(QStringLiteral("14100"), QStringLiteral("横浜市"), QStringLiteral("よこはまし"))};
    }
};

// The fixture stored in a database of its own, with a provider container over it, for one test case.
class RpStore final
{
public:
    // Upper bound for each blocking wait on the database, not a delay: a wait ends as soon as its
    // task does.
    static constexpr std::chrono::seconds kLimit{20};

    RpStore()
    {
        // The members are already built when this body runs, so the folder exists before the
        // database file is opened in it.
        _db = awaitTask(LocalDb::open(_folder.filePath(QStringLiteral("db"))), kLimit);
        awaitTask(_db->write(&RpFixture::put), kLimit);
        // Created last, over a database that is already filled, so that no provider can read it
        // half empty.
        _container = std::make_unique<ProviderContainer>(
            _clock, std::vector<ProviderOverride>{isarProvider.overrideWithValue(_db)},
            [](int, const std::exception_ptr &) { return std::nullopt; });
    }
    ~RpStore()
    {
        // Providers may hold the database, so the container is destroyed while it is still open;
        // the close is awaited before the member destructors remove the folder.
        _container.reset();
        awaitTask(_db->close(), kLimit);
    }
    Q_DISABLE_COPY_MOVE(RpStore)

    ProviderContainer &container() { return *_container; }
    LocalDb &db() { return *_db; }

private:
    // Members are destroyed in reverse order, so this one, declared first, outlasts the database,
    // the folder and the container.
    AppFixture _app;
    QTemporaryDir _folder;
    std::shared_ptr<LocalDb> _db;
    // Declared before the container, which is given it at construction, so that it lives longer.
    FakeClock _clock;
    std::unique_ptr<ProviderContainer> _container;
};

} // namespace hv::test
