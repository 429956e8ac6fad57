/*
 * Sets up an address search on a small real database. The constructor opens the store in a
 * temporary folder, fills it, and builds a provider container whose database, viewport and user
 * are overridden with prepared objects. Tests drive the notifier, often by tapping a row by name,
 * and read back the layer, map centre, searched point and full name. Lists load asynchronously, so
 * listing() runs the event loop until the current layer is loaded, and names() and tap() go
 * through it.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QTemporaryDir>
#include <QTest>

#include "model/entity/prefecture.h"
#include "model/entity/user.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/common/menu/search_address/search_address_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/map/lat_lon_pin_notifier.h"

namespace hv::test {

// A small address store: 東京都 (blocks in the second partition) and 埼玉県 (the first), a walk with points
// on every level, two town1s whose only town2 has no name (one with, one without a point), and a city
// without a point.
class SearchAddressFixture final
{
public:
    static constexpr auto kLimit = std::chrono::seconds(30);

    // Compared exactly, without a tolerance, which holds as long as the search hands on the stored
    // coordinates unchanged.
    struct Point {
        double latitude;
        double longitude;
        bool operator==(const Point &) const = default;
    };
    // The points below all differ, so the map centre alone tells which record moved it; kMapStart
    // means that none has.
    static constexpr Point kMapStart{35.0, 139.0};
    static constexpr Point kCity{35.66, 139.31};
    static constexpr Point kTown1{35.67, 139.32};
    static constexpr Point kTown2{35.68, 139.33};
    static constexpr Point kBlock{35.681, 139.331};
    static constexpr Point kSkipTown2{35.675, 139.325};
    static constexpr Point kSaitamaCity{35.92, 139.48};

    // A signed-in user; without a base unless given one.
    static std::shared_ptr<User> signedInUser()
    {
        auto user = std::make_shared<User>();
        user->userId = QStringLiteral("u1");
        return user;
    }

    // The database is opened and filled before the container exists, because the override hands
    // over a ready store. The user is a shared pointer, so a test that keeps its own can change
    // the account afterwards.
    explicit SearchAddressFixture(std::shared_ptr<User> user = signedInUser())
    {
        _db = awaitTask(LocalDb::open(_folder.filePath(QStringLiteral("db"))), kLimit);
        awaitTask(_db->write(&fill), kLimit);
        viewport = std::make_shared<MapPainterInformation>(kMapStart.latitude, kMapStart.longitude);
        std::vector<ProviderOverride> overrides{isarProvider.overrideWithValue(_db),
                                                mapPainterInformationProvider.overrideWithValue(viewport),
                                                loginUserProvider.overrideWithValue(std::move(user))};
        container = std::make_unique<ProviderContainer>(clock, std::move(overrides));
        // The viewport, the pin and the listing are held as the map page and the view hold them.
        _keep.push_back(container->listen(mapPainterInformationProvider, [](const auto &, const auto &) {}));
        // Counts changes of the pin from here on; the callback holds this, so the fixture must not
        // be copied or moved.
        _keep.push_back(container->listen(latLonPinProvider, [this](const auto &, const auto &) { ++pinWrites; }));
    }
    ~SearchAddressFixture()
    {
        // Subscriptions end before their container, and the container before its database is
        // closed. The close is awaited, so the temporary folder is removed only afterwards.
        _keep.clear();
        container.reset();
        awaitTask(_db->close(), kLimit);
    }
    Q_DISABLE_COPY_MOVE(SearchAddressFixture)

    SearchAddressNotifier &notifier() { return container->notifier(searchAddressNotifierProvider); }

    // The list of the current layer once its records are read.
    AddressListing listing()
    {
        // If the limit runs out, the last listing is returned still loading and no failure is
        // raised here; it shows up in the caller's own checks.
        const QDeadlineTimer deadline(kLimit);
        AddressListing shown = container->read(addressListingProvider);
        while (shown.loading && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            shown = container->read(addressListingProvider);
        }
        return shown;
    }
    QStringList names()
    {
        QStringList result;
        for (const AddressRow &row : listing().list.rows) {
            result << row.name;
        }
        return result;
    }
    // Taps the row of that name in the list now shown.
    void tap(const QString &name)
    {
        // The loop keeps the returned listing alive, so row stays valid while tapRow() changes the
        // layer. The return matters, as the remaining rows belong to the old list. With equal
        // names the first row wins.
        for (const AddressRow &row : listing().list.rows) {
            if (row.name == name) {
                notifier().tapRow(row);
                return;
            }
        }
        // QFAIL records the failure and returns from tap() only; the calling test goes on.
        QFAIL(qPrintable(QStringLiteral("no row %1").arg(name)));
    }
    // What the view does after a town2 list is built.
    void runTown2Skip() { notifier().skipTown2(listing().list); }

    Point mapCentre() const { return {viewport->centerLat(), viewport->centerLon()}; }
    std::optional<Point> searched() const
    {
        const auto latitude = container->read(searchedAddressLatitudeProvider);
        const auto longitude = container->read(searchedAddressLongitudeProvider);
        return latitude && longitude ? std::optional<Point>(Point{*latitude, *longitude}) : std::nullopt;
    }
    AddressLayer layer() const { return container->read(nowAddressLayerProvider); }
    QString fullName() const { return container->read(selectedFullAddressNameProvider); }

    FakeClock clock;
    std::shared_ptr<MapPainterInformation> viewport;
    std::unique_ptr<ProviderContainer> container;
    int pinWrites = 0;

private:
    static void fill(WriteTxn &txn);

    QTemporaryDir _folder;
    std::shared_ptr<LocalDb> _db;
    std::vector<ProviderSubscription> _keep;
};

// Each record names its parent by a prefix of its own code: 2 digits for the prefecture, 5 for the
// city, 8 for the town1, 11 for the town2. Block 1320100100100001 thus belongs to 13201001001,
// that to 13201001, then 13201, then 13. A new code must keep these lengths.
inline void SearchAddressFixture::fill(WriteTxn &txn)
{
    auto city = [](QString code, QString name, std::optional<QString> ruby, std::optional<Point> point) {
        return std::make_shared<City>(City{code, code.left(2), std::move(name), std::move(ruby),
                                           point ? std::optional(point->latitude) : std::nullopt,
                                           point ? std::optional(point->longitude) : std::nullopt});
    };
    auto town1 = [](QString code, QString name, QString ruby, Point point) {
        return std::make_shared<Town1>(
            Town1{code, code.left(5), std::move(name), std::move(ruby), point.latitude, point.longitude});
    };
    auto town2 = [](QString code, std::optional<QString> name, std::optional<Point> point) {
        return std::make_shared<Town2>(Town2{code, code.left(8), std::move(name), std::nullopt,
                                             point ? std::optional(point->latitude) : std::nullopt,
                                             point ? std::optional(point->longitude) : std::nullopt});
    };
    txn.collection(prefectureSchema())
        .putAll({std::make_shared<Prefecture>(Prefecture{QStringLiteral("11"), QStringLiteral("埼玉県")}),
                 std::make_shared<Prefecture>(Prefecture{QStringLiteral("13"), QStringLiteral("東京都")})});
    // Not stored in display order: the walk expects 立川市 (たちかわし) before 八王子市 (はちおうじし), so the
    // sorting is tested too.
    txn.collection(citySchema())
        .putAll({city(QStringLiteral("13201"), QStringLiteral("八王子市"), QStringLiteral("はちおうじし"), kCity),
                 city(QStringLiteral("13202"), QStringLiteral("立川市"), QStringLiteral("たちかわし"), std::nullopt),
                 city(QStringLiteral("11201"), QStringLiteral("川越市"), QStringLiteral("かわごえし"), kSaitamaCity)});
    txn.collection(town1Schema())
        .putAll({town1(QStringLiteral("13201001"), QStringLiteral("本町"), QStringLiteral("ほんちょう"), kTown1),
                 town1(QStringLiteral("13201002"), QStringLiteral("（大字なし）"), QString(), {35.6, 139.3}),
                 town1(QStringLiteral("13201003"), QStringLiteral("元町"), QStringLiteral("もとまち"), {35.5, 139.2}),
                 town1(QStringLiteral("11201001"), QStringLiteral("連雀町"), QStringLiteral("れんじゃくちょう"),
                       {35.91, 139.47})});
    // 13201001 has two named entries, so its list is shown; 13201002 and 13201003 have a single
    // nameless one each and are passed over.
    txn.collection(town2Schema())
        .putAll({town2(QStringLiteral("13201001001"), QStringLiteral("本町1丁目"), kTown2),
                 town2(QStringLiteral("13201001002"), QStringLiteral("本町2丁目"), std::nullopt),
                 town2(QStringLiteral("13201002001"), std::nullopt, kSkipTown2),
                 town2(QStringLiteral("13201003001"), std::nullopt, std::nullopt),
                 town2(QStringLiteral("11201001001"), QStringLiteral("連雀町1丁目"), Point{35.915, 139.475})});
    auto block = [](QString code, QString name, Point point) {
        Block1Part part{code, code.left(11), std::move(name), point.latitude, point.longitude};
        return part;
    };
    auto part2 = [&](QString code, QString name, Point point) {
        auto record = std::make_shared<Block1Part2>();
        // Assigns only the shared base part, so one builder serves both record types while each
        // schema still gets its own type.
        static_cast<Block1Part &>(*record) = block(std::move(code), std::move(name), point);
        return record;
    };
    auto part1 = [&](QString code, QString name, Point point) {
        auto record = std::make_shared<Block1Part1>();
        static_cast<Block1Part &>(*record) = block(std::move(code), std::move(name), point);
        return record;
    };
    // The codes under 13 lie in this partition, with 2番 stored first to test the order. The last
    // block belongs to the nameless town2 with a point; 13201003001 has no block, so that skip
    // ends in an empty list.
    txn.collection(block1PartSchema<Block1Partition::part2>())
        .putAll({part2(QStringLiteral("1320100100100002"), QStringLiteral("2番"), {35.682, 139.332}),
                 part2(QStringLiteral("1320100100100001"), QStringLiteral("1番"), kBlock),
                 part2(QStringLiteral("1320100200100001"), QStringLiteral("1番"), {35.676, 139.326})});
    // A block under prefecture 11, found only if the partition is chosen by the prefecture code.
    txn.collection(block1PartSchema<Block1Partition::part1>())
        .putAll({part1(QStringLiteral("1120100100100001"), QStringLiteral("1番"), {35.916, 139.476})});
}

} // namespace hv::test
