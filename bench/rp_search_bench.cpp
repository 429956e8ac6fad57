// The rendezvous-point search at 100,000 stored points: from the form's "検索" until the results column's model
// holds the sorted rows, against the same compiled filter run as one prepared raw sqlite3 statement on the same
// file, ordered as the column orders its rows, every column of the record read. Every query's rows must be the
// statement's ids in the statement's order. Then the whole country (every group, an empty form, about 80,000
// rows), the median of a few searches: what the UI thread spends on the largest list.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "model/entity/city.h"
#include "model/entity/location_group.h"
#include "model/entity/operational_schemas.h"
#include "model/entity/prefecture.h"
#include "model/entity/rendezvous_point.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_read_providers.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/transaction.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/common/kit/record_table_model.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;

namespace {

// Written to the store in slices of kBatch, so 100,000 points take 20 write transactions. Ids run
// from 1 to this number.
constexpr int kPoints = 100'000;
// With 40 groups, base b belongs to group b % 40. Groups 0 to 19 hold 13 bases and groups 20 to 39
// hold 12, because 20 + 12 * 40 = 500 is already out of range. formStates depends on that smaller
// size.
constexpr int kBases = 500;
constexpr int kGroups = 40;
constexpr int kPrefectures = 47;
constexpr int kCitiesPerBase = 3;
constexpr int kHeadquartersPerBase = 2;
constexpr int kBatch = 5'000;
constexpr int kStates = 300;
// Timed passes come after one untimed pass over the same states, so 300 states give 900 samples
// out of 1,200 searches.
constexpr int kTimedPasses = 3;
// An odd number, so that index kCountrySearches / 2 of the sorted times is a true median.
constexpr int kCountrySearches = 5;
constexpr std::chrono::seconds kLimit{600};

// The first two characters of an entry serve as a name query in formStates. They differ for every
// entry, so such a fragment picks out one kind of place by its beginning.
const QStringList kPlaces{u"運動公園"_s,         u"河川敷グラウンド"_s, u"小学校校庭"_s, u"中学校校庭"_s,
                          u"総合体育館駐車場"_s, u"市民球場"_s,         u"防災公園"_s,   u"農業公園"_s,
                          u"臨時ヘリポート"_s,   u"清掃工場跡地"_s};
const QStringList kPrefixes{u"第一"_s, u"第二"_s, u"北"_s, u"南"_s, u"東"_s, u"西"_s, u"中央"_s, u"緑ヶ丘"_s};

// Ends the process with status 1, which is how a wrong result reaches the caller of the program.
// std::exit does not unwind the stack, so the destructors of main's locals do not run.
[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench: %s\n", qUtf8Printable(what));
    std::exit(1);
}

// Takes the zero-based index and returns the one-based code in two digits: 0 gives "01" and 46
// gives "47".
QString prefectureCode(int prefecture)
{
    return u"%1"_s.arg(prefecture + 1, 2, 10, QLatin1Char('0'));
}
// The name is the link between a point, its group's embedded location and the form's base
// selection. All three must be built here, or a search by base would match nothing.
QString baseName(int base)
{
    return u"拠点%1"_s.arg(base, 3, 10, QLatin1Char('0'));
}
int prefectureOfBase(int base)
{
    return base % kPrefectures;
}
// The running number base * 3 + city makes the code unique across bases, and its largest value,
// 1499, fits the four digits. Base 50, city 2: prefecture 50 % 47 = 3 gives "04", the number is
// 152, so the code is "040152".
QString cityCode(int base, int city)
{
    return prefectureCode(prefectureOfBase(base)) + u"%1"_s.arg(base * kCitiesPerBase + city, 4, 10, QLatin1Char('0'));
}
QString cityName(int base, int city)
{
    return u"市%1"_s.arg(base * kCitiesPerBase + city);
}
// Uses the same running number as fireHeadquartersId in generatedPoints. Base 50, which 1 gives
// "04第101消防本部" and the id 101.
QString headquartersName(int base, int which)
{
    return u"%1第%2消防本部"_s.arg(prefectureCode(prefectureOfBase(base))).arg(base * kHeadquartersPerBase + which);
}

// Full-size points: statuses about 80 % enabled, 15 % suspended, 5 % disabled; types mostly none.
QList<std::shared_ptr<hv::RendezvousPoint>> generatedPoints(std::mt19937 &random)
{
    QList<std::shared_ptr<hv::RendezvousPoint>> points;
    points.reserve(kPoints);
    for (int id = 1; id <= kPoints; ++id) {
        // The draws are taken from one engine in a fixed sequence, so adding, removing or moving
        // one changes every value generated after it, and with it the rows each query finds.
        const int base = static_cast<int>(random() % kBases);
        const int city = static_cast<int>(random() % kCitiesPerBase);
        const int which = static_cast<int>(random() % kHeadquartersPerBase);
        const int prefecture = prefectureOfBase(base);
        auto point = std::make_shared<hv::RendezvousPoint>();
        point->rendezvousPointId = id;
        // Drawn in its own statement because the operands of the + below may be evaluated in
        // either order. With both draws inside that expression, the name could depend on the
        // compiler.
        const int place = static_cast<int>(random() % kPlaces.size());
        point->rendezvousPointName = kPrefixes.at(static_cast<int>(random() % kPrefixes.size())) + kPlaces.at(place);
        point->rendezvousPointNameRubi = u"うんどうこうえん"_s;
        const int draw = static_cast<int>(random() % 100);
        point->rendezvousPointStatus = draw < 80 ? 0 : draw < 95 ? 1 : 2;
        const int type = static_cast<int>(random() % 20);
        // One point in twenty gets type 1, one in twenty type 2, and the other 90 % type 0.
        point->rendezvousPointType = type == 0 ? 1 : type == 1 ? 2 : 0;
        // 1,000 sub codes times 20 major codes make 20,000 pairs, so about five points share each
        // pair. The GPS number, and at last the id, therefore really decide part of the order that
        // the search is checked for.
        point->managementCodeMajor = u"A%1"_s.arg(random() % 20, 2, 10, QLatin1Char('0'));
        point->managementCodeSub = u"%1"_s.arg(random() % 1000, 3, 10, QLatin1Char('0'));
        point->locationName = baseName(base);
        point->mapPage = u"P-%1"_s.arg(random() % 300);
        point->gpsNumber = u"%1"_s.arg(random() % 10000, 4, 10, QLatin1Char('0'));
        point->owner = cityName(base, city) + u"教育委員会"_s;
        point->phoneNumber = u"03-1234-5678"_s;
        point->fireHeadquarters = headquartersName(base, which);
        point->fireHeadquartersId = base * kHeadquartersPerBase + which;
        point->prefectureCode = prefectureCode(prefecture);
        point->prefectureName = u"県%1"_s.arg(prefecture + 1);
        point->cityCode = cityCode(base, city);
        point->cityName = cityName(base, city);
        point->address = u"本町%1丁目%2番地"_s.arg(random() % 9 + 1).arg(random() % 40 + 1);
        point->surfaceAndSpace = u"芝生・約100m×70m"_s;
        point->remarks = u"夜間照明あり。使用時は管理事務所へ事前連絡のこと。"_s;
        point->naming = u"ヘリポート"_s;
        point->precausions = u"周辺の電線及び樹木に注意。砂塵が舞いやすいため散水を依頼すること。"_s;
        // Height and position are drawn without regard to the prefecture: latitude from 31.0 up to
        // 40.999, longitude from 130.0 up to 139.999.
        point->elevation = static_cast<qint64>(random() % 1200);
        point->latitude = 31.0 + (random() % 10000) / 1000.0;
        point->longitude = 130.0 + (random() % 10000) / 1000.0;
        points.append(point);
    }
    return points;
}

// Stores one slice within the transaction it is given; main calls it once for each batch.
void putPoints(hv::WriteTxn &txn, QList<std::shared_ptr<hv::RendezvousPoint>> points)
{
    txn.collection(hv::rendezvousPointSchema()).putAll(points);
}

// Stores the groups, prefectures and cities that the form's choices refer to, in one transaction.
// They use the same helpers as the points, so that names and codes agree.
void putPlaces(hv::WriteTxn &txn)
{
    QList<std::shared_ptr<hv::LocationGroup>> groups;
    for (int g = 0; g < kGroups; ++g) {
        auto group = std::make_shared<hv::LocationGroup>();
        group->locationGroupId = g + 1;
        group->locationGroupName = u"グループ%1"_s.arg(g + 1);
        QList<hv::EmbeddedLocation> bases;
        // Steps by the number of groups, which puts each base into exactly one group: group index
        // 3 gets bases 3, 43, 83 and so on up to 483.
        for (int base = g; base < kBases; base += kGroups) {
            bases.append(hv::EmbeddedLocation{.locationName = baseName(base)});
        }
        group->embeddedLocation = hv::ConstList<hv::EmbeddedLocation>(bases);
        groups.append(group);
    }
    txn.collection(hv::locationGroupSchema()).putAll(groups);
    QList<std::shared_ptr<hv::Prefecture>> prefectures;
    for (int p = 0; p < kPrefectures; ++p) {
        prefectures.append(std::make_shared<hv::Prefecture>(
            hv::Prefecture{.prefectureCode = prefectureCode(p), .prefectureName = u"県%1"_s.arg(p + 1)}));
    }
    txn.collection(hv::prefectureSchema()).putAll(prefectures);
    QList<std::shared_ptr<hv::City>> cities;
    for (int base = 0; base < kBases; ++base) {
        for (int city = 0; city < kCitiesPerBase; ++city) {
            cities.append(std::make_shared<hv::City>(hv::City{.cityCode = cityCode(base, city),
                                                              .prefectureCode = prefectureCode(prefectureOfBase(base)),
                                                              .cityName = cityName(base, city),
                                                              .cityNameRuby = u"し"_s}));
        }
    }
    txn.collection(hv::citySchema()).putAll(cities);
}

// The compiled filter as one prepared statement on its own connection, stepped to the end, every column read.
class Baseline final
{
public:
    explicit Baseline(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            fail(u"cannot open the store file"_s);
        }
        sqlite3_exec(_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // The column list comes from the schema's own catalog entry, so the statement keeps
        // reading the full record when the schema changes.
        hv::StoreCatalog catalog;
        catalog.add(hv::rendezvousPointSchema());
        _columns = catalog.sql(hv::rendezvousPointSchema()).columns;
    }
    // sqlite3_close refuses to close a connection that still has open statements, so ids() must
    // finalize the one it prepares. Copying is disabled because two owners would close the same
    // handle twice.
    ~Baseline() { sqlite3_close(_db); }
    Q_DISABLE_COPY_MOVE(Baseline)

    QList<qint64> ids(const hv::Filter &filter) const
    {
        // Compiling, preparing and binding happen on each call, so the caller's timer covers them
        // as well as the stepping.
        hv::SqlQuery query = hv::compileQuery(hv::rendezvousPointSchema(), _columns, hv::QueryShape{.filter = &filter});
        // The column's order: upper-cased sub code, upper-cased major code, GPS number (a blank where one is
        // missing), then the id. SQLite's upper() folds ASCII only, which is all these codes hold.
        const QByteArray byId = "ORDER BY \"id\" ASC";
        // QByteArray::replace does nothing when the text is absent. Without this check a change in
        // the compiled SQL would show up later as a puzzling difference in row order.
        if (!query.sql.contains(byId)) {
            fail(u"the compiled query has no order by id"_s);
        }
        query.sql.replace(byId, "ORDER BY upper(coalesce(\"managementCodeSub\", ' ')), "
                                "upper(coalesce(\"managementCodeMajor\", ' ')), coalesce(\"gpsNumber\", ' '), "
                                "\"id\" ASC");
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(_db, query.sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            fail(QString::fromUtf8(sqlite3_errmsg(_db)));
        }
        // SQLite numbers its parameters from 1. The index advances for every value, a null
        // included, so each value stays with its placeholder.
        int index = 1;
        for (const hv::SqlValue &value : query.values) {
            if (const auto *text = std::get_if<QString>(&value)) {
                const QByteArray bytes = text->toUtf8();
                // The UTF-8 bytes die at the end of this branch, before the statement is stepped.
                // SQLITE_TRANSIENT makes SQLite take its own copy.
                sqlite3_bind_text(statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
            } else if (const auto *integer = std::get_if<qint64>(&value)) {
                sqlite3_bind_int64(statement, index, *integer);
            } else if (const auto *real = std::get_if<double>(&value)) {
                sqlite3_bind_double(statement, index, *real);
            } else {
                sqlite3_bind_null(statement, index);
            }
            ++index;
        }
        QList<qint64> ids;
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Column 0 must be the id, so the column list has to begin with it. The loop below
            // starts at 1 to read the rest.
            ids.append(sqlite3_column_int64(statement, 0));
            for (int c = 1; c < columns; ++c) {
                // Text is converted to a QString and dropped, so that the baseline also pays for
                // turning UTF-8 into UTF-16 as well as for fetching the column.
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                    const QString text =
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)),
                                          sqlite3_column_bytes(statement, c));
                    Q_UNUSED(text)
                } else {
                    static_cast<void>(sqlite3_column_double(statement, c));
                }
            }
        }
        sqlite3_finalize(statement);
        return ids;
    }

private:
    sqlite3 *_db = nullptr;
    QByteArray _columns;
};

// One form state, applied through the notifier as the dropdowns and fields would.
struct FormState {
    // A group's one-based id as text, or "-1" for all groups.
    QString group;
    // -1 stands for no base. With prefectureOnly or headquartersAndCity the base itself is not
    // selected in the form; it only supplies the prefecture, headquarters and city.
    int base = -1;
    bool prefectureAndCity = false;
    bool prefectureOnly = false;
    bool headquartersAndCity = false;
    QString gps;
    QString name;
    QString type;
    bool ticked = true;
};

// Builds the query mix: about 40 % of the states search within one group, 40 % search all groups
// by a single kind of condition, and 20 % search all groups by base, half of those with two GPS
// digits added.
QList<FormState> formStates(std::mt19937 &random)
{
    QList<FormState> states;
    // Builds the text digit by digit, so leading zeros survive: "07" is a possible fragment, as it
    // is in the stored four-digit numbers.
    const auto digits = [&random](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QChar(u'0' + static_cast<int>(random() % 10));
        }
        return text;
    };
    const auto nameFragment = [&random] { return kPlaces.at(static_cast<int>(random() % kPlaces.size())).left(2); };
    for (int i = 0; i < kStates; ++i) {
        FormState state;
        const int kind = static_cast<int>(random() % 10);
        const int variant = static_cast<int>(random() % 6);
        const int group = static_cast<int>(random() % kGroups);
        if (kind < 4) {
            state.group = QString::number(group + 1);
            // Stepping by kGroups stays inside the chosen group. The factor stops at 11 because
            // the smaller groups have 12 bases; the largest result is 39 + 40 * 11 = 479, below
            // kBases.
            const int base = group + kGroups * static_cast<int>(random() % 12);
            switch (variant) {
            case 0:
                break;
            case 1:
                state.gps = digits(2 + static_cast<int>(random() % 2));
                break;
            case 2:
                state.name = nameFragment();
                break;
            case 3:
                state.base = base;
                break;
            case 4:
                state.base = base;
                state.prefectureAndCity = true;
                break;
            default:
                state.type = u"医療機関RP"_s;
                break;
            }
        } else if (kind < 8) {
            state.group = u"-1"_s;
            // Six variants fold onto four cases: 0 and 4 search by GPS digits, 1 and 5 by name, 2
            // by prefecture and 3 by headquarters and city. The first two cases thus come up twice
            // as often as the others.
            switch (variant % 4) {
            case 0:
                state.gps = digits(2 + static_cast<int>(random() % 2));
                break;
            case 1:
                state.name = variant == 1 ? nameFragment() : u"?公園"_s;
                break;
            case 2:
                state.base = static_cast<int>(random() % kBases);
                state.prefectureOnly = true;
                break;
            default:
                state.base = static_cast<int>(random() % kBases);
                state.headquartersAndCity = true;
                break;
            }
        } else {
            state.group = u"-1"_s;
            state.base = static_cast<int>(random() % kBases);
            if (variant % 2 == 0) {
                state.gps = digits(2);
            }
        }
        state.ticked = random() % 5 != 0;
        states.append(state);
    }
    // One all-groups name fragment holds a wildcard.
    for (FormState &state : states) {
        // Overwrites the first all-groups state that has a name and then stops, so the mix
        // contains the wildcard whichever variants were drawn, as long as such a state exists.
        if (state.group == u"-1"_s && !state.name.isEmpty()) {
            state.name = u"?公園"_s;
            break;
        }
    }
    return states;
}

// Starts from a reset so that nothing of the previous state remains, then goes from the wider
// choice to the narrower one: group, base, prefecture, headquarters, city. The search itself is
// left to the caller, which keeps this work out of the timing.
void apply(hv::RpSearchConditionNotifier &form, const FormState &state)
{
    form.reset(false);
    form.selectLocationGroup(state.group);
    if (state.base >= 0 && !state.prefectureOnly && !state.headquartersAndCity) {
        form.selectLocation(baseName(state.base));
    }
    // The 0 is only a filler: the prefecture is used under flags that formStates sets together
    // with a base. Base 53 gives 53 % 47 = 6, hence code "07" and "県7".
    const int prefecture = state.base >= 0 ? prefectureOfBase(state.base) : 0;
    if (state.prefectureAndCity || state.prefectureOnly) {
        form.selectPrefecture(prefectureCode(prefecture), u"県%1"_s.arg(prefecture + 1));
    }
    if (state.prefectureAndCity) {
        form.selectCity(cityCode(state.base, 0), cityName(state.base, 0));
    }
    // Picks headquarters 0 and city 1 of the base. A base has about 200 points, and since
    // headquarters and city are drawn independently, about 33 of them carry both.
    if (state.headquartersAndCity) {
        form.selectPrefecture(prefectureCode(prefecture), u"県%1"_s.arg(prefecture + 1));
        form.selectFireHeadquarters(headquartersName(state.base, 0));
        form.selectCity(cityCode(state.base, 1), cityName(state.base, 1));
    }
    form.setGpsNumber(state.gps);
    form.setName(state.name);
    form.selectType(state.type);
    // A single toggle can only untick the box if the reset above left it ticked.
    if (!state.ticked) {
        form.toggleStatus();
    }
}

// Takes the list by value, so sorting leaves the caller's samples in order. The index is rounded
// down: 900 samples give 0.95 * 899 = 854.05, so element 854 of the sorted list. The list must not
// be empty.
double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(static_cast<std::size_t>(0.95 * static_cast<double>(values.size() - 1)));
}

// Keeps the order of the points, so comparing the result with the statement's ids checks the
// sorting as well as the selection. Each point must have an id, as the generated ones do.
QList<qint64> idsOf(const QList<std::shared_ptr<hv::RendezvousPoint>> &points)
{
    QList<qint64> ids;
    ids.reserve(points.size());
    for (const auto &point : points) {
        ids.append(*point->rendezvousPointId);
    }
    return ids;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    // A value already in the environment is respected.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    hv::test::AppFixture fixture;
    hv::test::FakeClock clock(QDateTime::currentDateTime());
    QTemporaryDir folder;
    // A fixed seed gives the same points on every run, which keeps the figures of two runs
    // comparable.
    std::mt19937 random(20261215);

    const auto db = hv::test::awaitTask(hv::LocalDb::open(folder.filePath(u"db"_s)), kLimit);
    {
        // The block ends the life of the generated list before anything is measured.
        const QList<std::shared_ptr<hv::RendezvousPoint>> points = generatedPoints(random);
        for (qsizetype first = 0; first < points.size(); first += kBatch) {
            hv::test::awaitTask(db->write(&putPoints, points.mid(first, kBatch)), kLimit);
        }
        hv::test::awaitTask(db->write(&putPlaces), kLimit);
    }
    // Opened after the last write, so the file and its tables exist and the baseline reads the
    // same rows as the search.
    const Baseline baseline(db->path());

    hv::ProviderContainer container(clock, {hv::isarProvider.overrideWithValue(db)});
    auto user = std::make_shared<hv::User>();
    user->role = code(hv::UserRole::general).toString();
    container.set(hv::loginUserProvider, user);
    const hv::ProviderSubscription menu = container.listen(hv::menuStateProvider, [](auto, auto) {});
    // What the open form holds: the points and their index, the groups, the prefectures, the offered lists.
    hv::test::awaitProvider(container, hv::rendezvousPointProvider, kLimit);
    hv::test::awaitProvider(container, hv::locationGroupRPDisplayProvider, kLimit);
    hv::test::awaitProvider(container, hv::prefecturesProvider, kLimit);
    // Keeps the event loop turning until the index has loaded. searchOnce treats a list that is
    // still loading as a failure, so all loading has to be finished before the first search.
    while (container.read(hv::_rpSearchIndexProvider).isLoading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const hv::ProviderSubscription offered =
        container.listen(hv::_rpLocationNameInLocationGroupStateProvider, [](const auto &, const auto &) {});

    // The results column's model, fed as the column feeds it.
    hv::RecordTableModel<std::shared_ptr<hv::RendezvousPoint>> model(
        {hv::RecordColumn<hv::RendezvousPoint>::of(u"RP名称"_s, &hv::RendezvousPoint::rendezvousPointName)});
    model.matchRowsBy([](const hv::RendezvousPoint &point) { return point.rendezvousPointId.value_or(0); });
    // Compared by pointer: a different query object means a new search and replaces the rows,
    // while a new list under the same query goes through setRecords. The listener holds references
    // to this variable, the model and the container, so all three must be declared before the
    // subscription and outlive it.
    std::shared_ptr<const hv::RpSearchQuery> shownQuery;
    const hv::ProviderSubscription rows =
        container.listen(hv::sortedRpListProvider, [&model, &container, &shownQuery](const auto &, const auto &next) {
            const auto query = container.read(hv::_rpSearchQueryProvider);
            if (query != shownQuery) {
                shownQuery = query;
                model.replaceRecords(next);
            } else {
                model.setRecords(next);
            }
        });
    hv::RpSearchConditionNotifier &form = container.notifier(hv::rpSearchConditionProvider);

    // One search: the milliseconds until the model holds the rows, checked against the statement's ids.
    const auto searchOnce = [&](const FormState &state, double &projectMs, double &baselineMs) {
        // Filling in the form happens before the timer starts; only the search and its result are
        // measured.
        apply(form, state);
        QElapsedTimer timer;
        timer.start();
        form.search();
        const auto list = container.read(hv::rpListProvider);
        // The list must be there as soon as search() returns and the provider is read. A search
        // that finished later would make the time measured here meaningless.
        if (list.isLoading() || !list.hasValue()) {
            fail(u"the search was not answered at once"_s);
        }
        projectMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Fetched before the timer restarts. The baseline runs the filter of the search just made,
        // so both sides answer the same question.
        const auto query = container.read(hv::_rpSearchQueryProvider);
        timer.restart();
        const QList<qint64> expected = baseline.ids(*query->filter);
        baselineMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Nothing in this function runs the event loop after the search, so the model must already
        // have been filled within the timed part. The comparison covers ids and order, and is
        // itself not timed.
        if (idsOf(model.records()) != expected) {
            fail(u"a search's rows differ from its statement's, or their order does: %1 rows against %2"_s
                     .arg(model.rowCount())
                     .arg(expected.size()));
        }
        return expected.size();
    };

    // An engine of its own, so a change in how the points are generated leaves the query mix as it
    // is.
    std::mt19937 mixRandom(7);
    const QList<FormState> states = formStates(mixRandom);
    std::vector<double> project;
    std::vector<double> base;
    qsizetype rowsSeen = 0;
    // Pass 0 is the warm-up: its searches are checked and their rows counted, but their times are
    // dropped.
    for (int pass = 0; pass <= kTimedPasses; ++pass) {
        for (const FormState &state : states) {
            double p = 0;
            double b = 0;
            rowsSeen += searchOnce(state, p, b);
            if (pass > 0) {
                project.push_back(p);
                base.push_back(b);
            }
        }
    }
    // Only the group is set. The box stays ticked and the other conditions stay empty.
    FormState country;
    country.group = u"-1"_s;
    std::vector<double> countryProject;
    std::vector<double> countryBaseline;
    qsizetype countryRows = 0;
    for (int i = 0; i < kCountrySearches; ++i) {
        // Another search first, so that each country search replaces the rows as a user's would.
        double p = 0;
        double b = 0;
        // The times of this search are discarded: p and b are overwritten by the country search
        // below before they are stored.
        searchOnce(states.first(), p, b);
        countryRows = searchOnce(country, p, b);
        countryProject.push_back(p);
        countryBaseline.push_back(b);
    }
    std::sort(countryProject.begin(), countryProject.end());
    std::sort(countryBaseline.begin(), countryBaseline.end());
    std::printf("bench: rp-search-country project=%.2fms baseline=%.2fms rows=%lld (median of %d)\n",
                countryProject.at(kCountrySearches / 2), countryBaseline.at(kCountrySearches / 2),
                static_cast<long long>(countryRows), kCountrySearches);
    // Both numbers include the warm-up pass but not the country searches: 300 * 4 = 1,200
    // searches.
    std::printf("info: %d searches, %lld rows in all\n", kStates * (kTimedPasses + 1),
                static_cast<long long>(rowsSeen));
    // Each side's percentile is taken from its own sorted samples, so the ratio compares two
    // percentiles and may pair different queries.
    const double projectP95 = percentile95(project);
    const double baselineP95 = percentile95(base);
    std::printf("bench: rp-search-p95 project=%.2fms baseline=%.2fms ratio=%.2f\n", projectP95, baselineP95,
                projectP95 / baselineP95);
    // Reached only when every search matched its statement, since fail() exits with 1. The
    // measured times do not affect the exit status.
    return 0;
}
