// The address search's walk over a country-sized address store: 47 prefectures, about 1,900 cities, 60,000
// town1s (5 to 400 to a city), 300,000 town2s and 3,000,000 blocks from the archive's row generator in the
// five block partitions. 500 steps of walks down to a block list that reach every partition (a prefecture
// choice, a city, a town1, a town2 tap), each timed from the notifier's step until the next list's rows,
// labels and index offsets are built; against that level's compiled equality query as one prepared raw
// sqlite3 statement stepped to its end. Each step's rows must be the query's records, in the list's order.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include "block_rows.h"
#include "common/util/address_code.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/fake_clock.h"
#include "ui/common/menu/search_address/search_address_notifier.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kPrefectures = 47;
// 47 prefectures of 40 cities make 1,880 cities, the "about 1,900" that fill() spreads the town1s
// over.
constexpr int kCitiesPerPrefecture = 40;
// A target, not an exact count: fill() rounds each city's share down and clamps it.
constexpr int kTown1s = 60000;
constexpr int kTown2sPerTown1 = 5;
constexpr qint64 kBlocks = 3000000;
constexpr quint32 kSeed = 7;
// Records per write transaction, for the address levels and for each block partition alike.
constexpr int kBatch = 5000;
// Steps of one round; with four steps to a walk this makes 125 walks.
constexpr int kSteps = 500;
// Rounds that count; main() runs one more before them and drops its times.
constexpr int kRounds = 3;
const QStringView kKana =
    u"あいうえおかきくけこがぎさしすせそざたちつてとだなにぬねのはひふへほばぱまみむめもやゆよらりるれろわ１２";

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench: %s\n", qUtf8Printable(what));
    std::exit(1);
}

// Turns a task into a plain call by running an event loop until the task has its value. T must not
// be void, since the result is held in a std::optional.
template <class T>
T wait(QCoro::Task<T> task)
{
    std::optional<T> value;
    QEventLoop loop;
    // The closure needs a name that lives to the end of wait(): the coroutine reads its captures
    // through the closure object, also after it has been suspended.
    auto run = [&]() -> QCoro::Task<void> {
        value.emplace(co_await task);
        loop.quit();
    };
    auto running = run();
    // A task that finishes without suspending has already called quit(), which has no effect on a
    // loop that is not running yet. Entering exec() then would never return, so the value is
    // tested first.
    if (!value) {
        loop.exec();
    }
    return std::move(*value);
}

// Gives the close a bool result, because wait() cannot hold void. The store is taken by value, so
// the coroutine's frame keeps it alive until the close has ended.
QCoro::Task<bool> closed(std::shared_ptr<hv::LocalDb> db)
{
    co_await db->close();
    co_return true;
}

// Pads with zeros on the left: digits(7, 3) is "007". A longer value is not cut, so the callers'
// ranges (cities to 40, town1s to 400) are what keep the codes at a fixed width.
QString digits(qint64 value, int width)
{
    return u"%1"_s.arg(value, width, 10, QLatin1Char('0'));
}

// Two to six characters of kKana. Every call advances the shared generator, so adding, dropping or
// moving a call changes all the data drawn after it. Picking single UTF-16 units is right only
// while kKana has no surrogate pairs.
QString ruby(std::mt19937 &random)
{
    std::uniform_int_distribution<int> kana(0, int(kKana.size()) - 1);
    std::uniform_int_distribution<int> length(2, 6);
    QString text;
    for (int i = length(random); i > 0; --i) {
        text += kKana.at(kana(random));
    }
    return text;
}

// A step of a walk: the layer it leads to and the code of the record whose list it opens.
struct Step {
    hv::AddressLayer layer;
    QString code;
    // Passed on only for the prefecture step; the lower steps find their row by code.
    QString name;
};

// Each walk has exactly four steps, in the order cities, town1, town2, blocks. main() relies on
// this: it takes the prefecture's code from the first step and taps each later row in the list
// that the step before it opened.
struct Country {
    // Per town2 with blocks: the walk down to it.
    std::vector<std::vector<Step>> walks;
};

// Writes the records in transactions of at most kBatch, each finished before the next begins.
// 12,000 records go as 5,000, 5,000 and 2,000; an empty list writes nothing.
template <class R>
void putInBatches(hv::LocalDb &db, QList<std::shared_ptr<R>> records, const hv::Schema<R> &schema)
{
    for (qsizetype start = 0; start < records.size(); start += kBatch) {
        QList<std::shared_ptr<R>> batch = records.mid(start, kBatch);
        // The schema goes in as a pointer, which stays valid because wait() returns only after the
        // write has ended.
        wait(db.write(
            [](hv::WriteTxn &txn, const hv::Schema<R> *collection, const QList<std::shared_ptr<R>> &rows) {
                txn.collection(*collection).putAll(rows);
                return true;
            },
            &schema, std::move(batch)));
    }
}

Country fill(hv::LocalDb &db)
{
    std::mt19937 random(kSeed);
    Country country;
    QList<std::shared_ptr<hv::Prefecture>> prefectures;
    QList<std::shared_ptr<hv::City>> cities;
    QList<std::shared_ptr<hv::Town1>> town1s;
    QList<std::shared_ptr<hv::Town2>> town2s;
    // The skew of real cities: most have a few dozen town1s, some hundreds.
    std::vector<double> weights;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < kPrefectures * kCitiesPerPrefecture; ++i) {
        // The fourth power pushes most weights towards 0 and leaves a few large: u = 0.5 gives
        // 0.0625, u = 0.9 gives 0.6561.
        const double u = unit(random);
        weights.push_back(u * u * u * u);
    }
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    // The generator puts 100 blocks under town2 <prefecture>9<8 digits>, numbered per prefecture from 0.
    const qint64 blockTown2sPerPrefecture = kBlocks / kPrefectures / 100;
    for (int p = 1; p <= kPrefectures; ++p) {
        const QString prefectureCode = digits(p, 2);
        prefectures.append(std::make_shared<hv::Prefecture>(hv::Prefecture{prefectureCode, u"県%1"_s.arg(p)}));
        // Restarts for each prefecture, as the generator's numbering does. The limit is 3,000,000
        // / 47 = 63,829, then / 100 = 638, both rounded down; a number past it could name a town2
        // without blocks.
        qint64 blockTown2 = 0;
        for (int c = 0; c < kCitiesPerPrefecture; ++c) {
            // Codes grow by level and begin with their parent's code: "13", "13001", "13001001",
            // "13001001001".
            const QString cityCode = prefectureCode + digits(c + 1, 3);
            cities.append(std::make_shared<hv::City>(
                hv::City{cityCode, prefectureCode, u"市"_s + cityCode, ruby(random), 35.0, 139.0}));
            const double weight = weights[std::size_t((p - 1) * kCitiesPerPrefecture + c)];
            // Each city gets 5 town1s, and the other 60,000 - 5 * 1,880 = 50,600 are shared out by
            // weight. A city with a thousandth of the total weight gets int(5 + 50.6) = 55.
            const int count = std::clamp(int(5 + (kTown1s - 5.0 * weights.size()) * weight / total), 5, 400);
            for (int t1 = 0; t1 < count; ++t1) {
                const QString town1Code = cityCode + digits(t1 + 1, 3);
                town1s.append(std::make_shared<hv::Town1>(
                    hv::Town1{town1Code, cityCode, u"町"_s + town1Code, ruby(random), 35.1, 139.1}));
                for (int t2 = 0; t2 < kTown2sPerTown1; ++t2) {
                    // Only the first town2 of every seventh town1 gets blocks, shifted by the
                    // city's index so that they don't fall on the same town1 numbers everywhere.
                    // City 0 with town1 0 always qualifies, so each prefecture has at least one
                    // walk.
                    const bool blocks = blockTown2 < blockTown2sPerPrefecture && (t1 + c) % 7 == 0 && t2 == 0;
                    // Both forms have 11 digits. They cannot collide: the third digit is 9 here,
                    // while an ordinary code has a city number of 001 to 040 there and so a 0. The
                    // counter moves only when this branch is taken.
                    const QString town2Code = blocks ? QString(prefectureCode + u'9' + digits(blockTown2++, 8))
                                                     : QString(town1Code + digits(t2 + 1, 3));
                    // The names differ within a town1, so no town2 is merged into another of the
                    // same name and every walk finds its row to tap.
                    const QString name = u"%1丁目"_s.arg(t2 + 1);
                    town2s.append(
                        std::make_shared<hv::Town2>(hv::Town2{town2Code, town1Code, name, ruby(random), 35.2, 139.2}));
                    if (blocks) {
                        country.walks.push_back({{hv::AddressLayer::cities, prefectureCode, u"県%1"_s.arg(p)},
                                                 {hv::AddressLayer::town1, cityCode, u"市"_s + cityCode},
                                                 {hv::AddressLayer::town2, town1Code, u"町"_s + town1Code},
                                                 {hv::AddressLayer::blocks, town2Code, name}});
                    }
                }
            }
        }
    }
    putInBatches(db, prefectures, hv::prefectureSchema());
    putInBatches(db, cities, hv::citySchema());
    putInBatches(db, town1s, hv::town1Schema());
    putInBatches(db, town2s, hv::town2Schema());
    std::printf("info: %lld cities, %lld town1s, %lld town2s, %zu walks\n", qint64(cities.size()),
                qint64(town1s.size()), qint64(town2s.size()), country.walks.size());
    std::fflush(stdout);

    // The blocks into their partitions, as the archive import writes them.
    const hv::dev::BlockRowSource rows = hv::dev::generatedBlockRows(kBlocks, kSeed);
    std::array<QList<hv::Block1PartRecord>, 5> pending;
    // Writes one partition's pending records in a single transaction and leaves the list empty for
    // reuse. The clear() after the move matters, since a moved-from list has no promised content.
    const auto flush = [&db](QList<hv::Block1PartRecord> &records) {
        wait(db.write(
            [](hv::WriteTxn &txn, const QList<hv::Block1PartRecord> &batch) {
                for (const hv::Block1PartRecord &record : batch) {
                    // The variant's active type carries its partition as a constant, which selects
                    // the collection to put the record into.
                    std::visit(
                        [&txn](const auto &block) {
                            using R = typename std::decay_t<decltype(block)>::element_type;
                            txn.collection(hv::block1PartSchema<R::partition>()).put(block);
                        },
                        record);
                }
                return true;
            },
            std::move(records)));
        records.clear();
    };
    while (const std::optional<hv::dev::BlockRow> row = rows()) {
        const std::optional<hv::Block1Partition> partition = hv::block1PartitionOf(row->town2Code);
        if (!partition) {
            fail(u"a generated block outside the partitions"_s);
        }
        const hv::Block1Part block{row->block1Code, row->town2Code, row->block1Name, row->latitude, row->longitude};
        auto &batch = pending[std::size_t(*partition)];
        // The partition is known only at run time but is part of the record's type, so the visitor
        // hands it back as a tag with a compile-time value.
        hv::visitBlock1Partition(*partition, [&](auto tag) {
            auto record = std::make_shared<hv::Block1PartOf<decltype(tag)::value>>();
            // Copies the fields common to all partitions through the base class.
            static_cast<hv::Block1Part &>(*record) = block;
            batch.append(hv::Block1PartRecord(std::move(record)));
        });
        // Records arrive one at a time, so the size meets kBatch exactly and cannot jump over it.
        if (batch.size() == kBatch) {
            flush(batch);
        }
    }
    // The rest of each partition, fewer than kBatch records, is still unwritten here.
    for (auto &batch : pending) {
        if (!batch.isEmpty()) {
            flush(batch);
        }
    }
    return country;
}

// The raw statement of one level's list, its rows read in full; the codes in the list's order.
class Baseline final
{
public:
    // A connection of its own, read-only, beside the store's. The store must exist already, as
    // this mode creates no file.
    explicit Baseline(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            fail(u"cannot open the store"_s);
        }
    }
    // sqlite3_close refuses while a statement is open; run() finalizes its own before it returns.
    ~Baseline() { sqlite3_close(_db); }
    Q_DISABLE_COPY_MOVE(Baseline)

    // The ids the query returns.
    QList<qint64> run(const hv::SchemaBase &schema, const hv::Filter &filter) const
    {
        // The id has to stay first: the row loop takes column 0 as the id and the others from 1
        // on.
        QByteArray columns = "\"id\"";
        for (const hv::PropertyInfo &property : schema.properties()) {
            if (!property.computed) {
                columns += ",\"" + property.name.toUtf8() + '"';
            }
        }
        hv::QueryShape shape;
        shape.filter = &filter;
        const hv::SqlQuery query = hv::compileQuery(schema, columns, shape);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(_db, query.sql.constData(), int(query.sql.size()), &statement, nullptr) != SQLITE_OK) {
            fail(QString::fromUtf8(sqlite3_errmsg(_db)));
        }
        // SQLite numbers its parameters from 1.
        int index = 1;
        for (const hv::SqlValue &value : query.values) {
            std::visit(
                [&](const auto &v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, QString>) {
                        // The length is in bytes, two to a UTF-16 unit: "13001" is 10.
                        // SQLITE_TRANSIENT makes SQLite take its own copy.
                        sqlite3_bind_text16(statement, index, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
                    } else if constexpr (std::is_same_v<V, qint64>) {
                        sqlite3_bind_int64(statement, index, v);
                    } else if constexpr (std::is_same_v<V, double>) {
                        sqlite3_bind_double(statement, index, v);
                    } else {
                        sqlite3_bind_null(statement, index);
                    }
                },
                value);
            ++index;
        }
        QList<qint64> ids;
        const int count = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ids.append(sqlite3_column_int64(statement, 0));
            for (int column = 1; column < count; ++column) {
                // Text is fetched as UTF-16, the form a QString holds, so the baseline pays for
                // that conversion too.
                if (sqlite3_column_type(statement, column) == SQLITE_TEXT) {
                    _sink += sqlite3_column_bytes16(statement, column);
                    sqlite3_column_text16(statement, column);
                } else {
                    _sink += qint64(sqlite3_column_double(statement, column));
                }
            }
        }
        sqlite3_finalize(statement);
        return ids;
    }

private:
    sqlite3 *_db = nullptr;
    // Mutable because run() is const and adds to it.
    mutable qint64 _sink = 0;
};

// Sorts its own copy and takes the element at 95 % of the count: for 375 times, 356.25 gives index
// 356. The input must not be empty.
double p95(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, std::size_t(double(times.size()) * 0.95))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the store, so the folder is removed after the local references to the store
    // are gone.
    QTemporaryDir folder;
    const std::shared_ptr<hv::LocalDb> db = wait(hv::LocalDb::open(folder.filePath(u"db"_s)));
    QElapsedTimer setup;
    setup.start();
    const Country country = fill(*db);
    std::printf("info: store filled in %.1f s\n", double(setup.elapsed()) / 1000);
    std::fflush(stdout);

    // 125 walks over the prefectures in turn, so every partition is read.
    std::mt19937 random(kSeed);
    // Holds pointers into country.walks, which must not change or move from here on.
    QHash<QString, std::vector<const std::vector<Step> *>> byPrefecture;
    for (const auto &walk : country.walks) {
        byPrefecture[walk.front().code].push_back(&walk);
    }
    std::vector<const std::vector<Step> *> walks;
    // Stops at 125 walks: prefectures 01 to 31 come three times, 32 to 47 twice.
    for (int w = 0; int(walks.size()) * 4 < kSteps; ++w) {
        const auto &choices = byPrefecture[digits(w % kPrefectures + 1, 2)];
        walks.push_back(choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)]);
    }

    hv::test::FakeClock clock;
    auto viewport = std::make_shared<hv::MapPainterInformation>();
    hv::ProviderContainer container(
        clock, {hv::isarProvider.overrideWithValue(db), hv::mapPainterInformationProvider.overrideWithValue(viewport)});
    hv::SearchAddressNotifier &notifier = container.notifier(hv::searchAddressNotifierProvider);
    const Baseline baseline(db->path());

    // Runs the event loop until the list of `layer` is built.
    hv::AddressListing shown;
    // Subscribes before it reads, then enters the loop only if the list is not there yet;
    // otherwise no further change might come to end the loop. The result goes to `shown`, which
    // the check and the next tap both use.
    const auto listed = [&container, &shown](hv::AddressLayer layer) {
        QEventLoop loop;
        auto subscription = container.listen(hv::addressListingProvider, [&](const auto &, const auto &next) {
            if (!next.loading && next.layer == layer) {
                loop.quit();
            }
        });
        shown = container.read(hv::addressListingProvider);
        if (shown.loading || shown.layer != layer) {
            loop.exec();
            // The callback only ends the loop, so the finished list is read again.
            shown = container.read(hv::addressListingProvider);
        }
    };
    // The level's query, and its ids in the order of the built rows.
    const auto checkedBaseline = [&baseline, &shown](const Step &step, const QString &prefecture) {
        QElapsedTimer timer;
        timer.start();
        QList<qint64> ids;
        switch (step.layer) {
        case hv::AddressLayer::cities:
            ids = baseline.run(hv::citySchema(), hv::City::prefectureCodeEqualTo(step.code));
            break;
        case hv::AddressLayer::town1:
            ids = baseline.run(hv::town1Schema(), hv::Town1::cityCodeEqualTo(step.code));
            break;
        case hv::AddressLayer::town2:
            ids = baseline.run(hv::town2Schema(), hv::Town2::town1CodeEqualTo(step.code));
            break;
        case hv::AddressLayer::blocks:
            // The partition follows from the prefecture's digits, so its code alone finds the one
            // that fill() chose by town2 code.
            ids = hv::withBlock1PartSchema(*hv::block1PartitionOf(prefecture), [&](const auto &schema) {
                return baseline.run(schema, hv::Block1Part::town2CodeEqualTo(step.code));
            });
            break;
        }
        // Taken before the comparison, so the checking does not count as baseline time. Compiling,
        // preparing and binding the query do.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Every record is listed once, in the list's own order; town1s and town2s of one name in a group are
        // shown once.
        const QSet<qint64> read(ids.cbegin(), ids.cend());
        QSet<qint64> listed;
        for (const hv::AddressRow &row : shown.list.rows) {
            // Turns a row's code back into its record's id. A city's id is its code as a number:
            // "01001" gives 1001.
            listed.insert(step.layer == hv::AddressLayer::cities ? row.code.toLongLong() : hv::addressCodeId(row.code));
        }
        const bool whole = step.layer == hv::AddressLayer::cities || step.layer == hv::AddressLayer::blocks;
        // Every row must come from a record that the query read, and none may appear twice. Cities
        // and blocks must show all records, while a town1 or town2 list may be shorter: five
        // records with two of one name pass as four rows. An empty list passes only if the query
        // found nothing.
        if (!read.contains(listed) || listed.size() != shown.list.rows.size() || (whole && listed != read) ||
            listed.isEmpty() != read.isEmpty()) {
            fail(u"%1 rows for %2 records under %3"_s.arg(shown.list.rows.size()).arg(ids.size()).arg(step.code));
        }
        return ms;
    };

    std::vector<double> project;
    std::vector<double> reference;
    std::vector<double> synchronous;
    // Indexed by the layer's numeric value; the first list holds the project's times, the second
    // the baseline's.
    std::array<std::pair<std::vector<double>, std::vector<double>>, 4> perLevel;
    // Round 0 warms the caches: it is checked like the others but not recorded. The three after it
    // give 1,500 times, 375 per level.
    for (int round = 0; round <= kRounds; ++round) {
        for (const std::vector<Step> *walk : walks) {
            const QString prefecture = walk->front().code;
            for (const Step &step : *walk) {
                QElapsedTimer timer;
                timer.start();
                if (step.layer == hv::AddressLayer::cities) {
                    notifier.choosePrefecture(step.code, step.name);
                } else {
                    // Searches the list left by the previous step, so listed() must have run for
                    // it. The search counts as part of the step's time.
                    const auto row = std::find_if(shown.list.rows.cbegin(), shown.list.rows.cend(),
                                                  [&step](const hv::AddressRow &r) { return r.code == step.code; });
                    if (row == shown.list.rows.cend()) {
                        fail(u"no row %1 to tap"_s.arg(step.code));
                    }
                    notifier.tapRow(*row);
                }
                // The time until the notifier's call returns; the next reading uses the same
                // start, so it includes this part.
                const double called = double(timer.nsecsElapsed()) / 1e6;
                listed(step.layer);
                const double ms = double(timer.nsecsElapsed()) / 1e6;
                const double base = checkedBaseline(step, prefecture);
                if (round > 0) {
                    project.push_back(ms);
                    synchronous.push_back(called);
                    reference.push_back(base);
                    perLevel[std::size_t(step.layer)].first.push_back(ms);
                    perLevel[std::size_t(step.layer)].second.push_back(base);
                }
            }
            // The next walk starts from another prefecture's cities.
            notifier.back();
            // One call for each of the walk's three taps.
            notifier.back();
            notifier.back();
        }
    }
    for (std::size_t level = 0; level < perLevel.size(); ++level) {
        std::printf("info: %s p95 project=%.2fms baseline=%.2fms\n",
                    qUtf8Printable(hv::enumName(hv::AddressLayer(level)).toString()), p95(perLevel[level].first),
                    p95(perLevel[level].second));
    }
    std::printf("info: the step's own call p95=%.2fms, the rest waits for the read on the store's reader thread\n",
                p95(synchronous));
    const double projectP95 = p95(project);
    const double baselineP95 = p95(reference);
    std::printf("bench: address-search-p95 project=%.2fms baseline=%.2fms ratio=%.2f\n", projectP95, baselineP95,
                projectP95 / baselineP95);
    // Closes the store while the application can still run an event loop and the folder still
    // exists.
    wait(closed(db));
    return 0;
}
