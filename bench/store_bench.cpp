// The object store against raw sqlite3 on an address-block shaped table: bulk puts in 5,000-row
// transactions, then 1,000 equality queries on the indexed town2Code.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include "platform/object_store/object_store.h"

using namespace Qt::StringLiterals;

namespace {

// The sizes depend on each other: 200,000 rows make 40 transactions of 5,000 and 10,000 towns of
// 20. Keep kRows a multiple of kRowsPerTown, or the last town comes out short and the row count
// checked in measure may no longer hold.
constexpr int kRows = 200000;
constexpr int kRowsPerTown = 20;
constexpr int kRowsPerTransaction = 5000;
constexpr int kQueries = 1000;
constexpr int kRuns = 3;

// Baseline::query fills this aggregate by position, so the field order has to match the column
// order of its SELECT.
struct Block final {
    QString block1Code{};
    QString block1Name{};
    double latitude{};
    double longitude{};
    QString town2Code{};

    static constexpr hv::RecordKind kind = hv::RecordKind::plain;
};

const hv::Schema<Block> &blockSchema()
{
    // One instance serves the whole process, because measure hands its address to the store and
    // the transactions look the collection up through it again. The id is block1Code read as a
    // number, the same value Baseline::put binds to "id".
    static const hv::Schema<Block> schema =
        hv::SchemaBuilder<Block>::collection(u"Block"_s, hv::schemaIdentifier(u"Block"))
            .idFromCode([](const Block &block) { return block.block1Code.toLongLong(); })
            .property(u"block1Code"_s, &Block::block1Code)
            .property(u"block1Name"_s, &Block::block1Name)
            .property(u"latitude"_s, &Block::latitude)
            .property(u"longitude"_s, &Block::longitude)
            .property(u"town2Code"_s, &Block::town2Code)
            .index(u"town2Code"_s, hv::schemaIdentifier(u"town2Code"))
            .build();
    return schema;
}

struct Workload {
    // Both sides write these same row objects, so building them is in neither time.
    QList<QList<std::shared_ptr<Block>>> transactions; // kRowsPerTransaction rows each
    QStringList queries;                               // town2Code values
};

Workload makeWorkload()
{
    // The fixed seed gives each start of the same build the same coordinates and queries.
    std::mt19937_64 random(20240401);
    std::uniform_real_distribution<double> offset(-0.05, 0.05);
    Workload workload;
    for (int i = 0; i < kRows; ++i) {
        if (i % kRowsPerTransaction == 0) {
            workload.transactions.append(QList<std::shared_ptr<Block>>());
        }
        // The town number advances every 20 rows and the remainder tells its blocks apart. Row 45
        // gets town 13101000002, block1Code 1310100000200005 and a name ending in 6番. The codes
        // are unique, so no put replaces an earlier row.
        const qint64 town = 13101000000 + i / kRowsPerTown;
        workload.transactions.back().append(std::make_shared<Block>(Block{
            .block1Code = QString::number(town * 100000 + i % kRowsPerTown),
            .block1Name = u"丁目"_s + QString::number(i % kRowsPerTown + 1) + u"番"_s,
            .latitude = 35.68 + offset(random),
            .longitude = 139.76 + offset(random),
            .town2Code = QString::number(town),
        }));
    }
    // Both bounds are inclusive, 0 to 9999, so each query names a town that exists and has exactly
    // 20 rows. A town drawn twice is queried and counted twice.
    std::uniform_int_distribution<int> pick(0, kRows / kRowsPerTown - 1);
    for (int i = 0; i < kQueries; ++i) {
        workload.queries.append(QString::number(13101000000 + pick(random)));
    }
    return workload;
}

void check(int rc, sqlite3 *db)
{
    // sqlite3_step reports success as SQLITE_ROW or SQLITE_DONE, not SQLITE_OK, so all three pass.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    // The length is in bytes, two for each UTF-16 unit. With SQLITE_STATIC SQLite keeps the
    // pointer and makes no copy, so the text must stay alive and unchanged until the statement has
    // been stepped and reset.
    sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_STATIC);
}

// The same table, index, pragmas and transaction size through sqlite3 directly.
struct Baseline {
    sqlite3 *db = nullptr;

    explicit Baseline(const QString &path)
    {
        check(sqlite3_open(path.toUtf8().constData(), &db), db);
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=FULL");
        // There is no IF NOT EXISTS, so the path must name a new file; measure gives each run its
        // own folder.
        exec(db, R"(CREATE TABLE "Block" ("id" INTEGER PRIMARY KEY, "block1Code" TEXT, "block1Name" TEXT,
                    "latitude" REAL, "longitude" REAL, "town2Code" TEXT))");
        exec(db, R"(CREATE INDEX "Block_town2Code" ON "Block" ("town2Code"))");
    }
    // sqlite3_close refuses while a statement is still open, which is why put and query finalize
    // theirs before they return.
    ~Baseline() { sqlite3_close(db); }

    void put(const QList<QList<std::shared_ptr<Block>>> &transactions)
    {
        sqlite3_stmt *insert = nullptr;
        check(sqlite3_prepare_v2(db,
                                 R"(INSERT OR REPLACE INTO "Block" ("id", "block1Code", "block1Name", "latitude",
                                    "longitude", "town2Code") VALUES (?, ?, ?, ?, ?, ?))",
                                 -1, &insert, nullptr),
              db);
        for (const QList<std::shared_ptr<Block>> &rows : transactions) {
            exec(db, "BEGIN IMMEDIATE");
            for (const std::shared_ptr<Block> &row : rows) {
                const Block &block = *row;
                sqlite3_bind_int64(insert, 1, block.block1Code.toLongLong());
                bindText(insert, 2, block.block1Code);
                bindText(insert, 3, block.block1Name);
                sqlite3_bind_double(insert, 4, block.latitude);
                sqlite3_bind_double(insert, 5, block.longitude);
                bindText(insert, 6, block.town2Code);
                check(sqlite3_step(insert), db);
                // A stepped statement takes new bindings only after a reset. The old values stay
                // bound, but the next row overwrites all six.
                sqlite3_reset(insert);
            }
            exec(db, "COMMIT");
        }
        sqlite3_finalize(insert);
    }

    qsizetype query(const QStringList &codes)
    {
        sqlite3_stmt *select = nullptr;
        check(sqlite3_prepare_v2(db,
                                 R"(SELECT "id", "block1Code", "block1Name", "latitude", "longitude", "town2Code"
                                    FROM "Block" WHERE "town2Code" = ? ORDER BY "id")",
                                 -1, &select, nullptr),
              db);
        qsizetype found = 0;
        // The text pointer lasts only until the next step or reset, so it is copied into a QString
        // at once. Columns count from 0, unlike bind parameters, and column 0 is the id, which
        // Block doesn't hold.
        const auto text = [select](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                                     sqlite3_column_bytes(select, column));
        };
        for (const QString &code : codes) {
            bindText(select, 1, code);
            // Whole Block objects are built, not just counted, so that the time includes turning
            // rows into objects as the store's findAll does.
            std::vector<Block> blocks;
            while (sqlite3_step(select) == SQLITE_ROW) {
                blocks.push_back(Block{text(1), text(2), sqlite3_column_double(select, 3),
                                       sqlite3_column_double(select, 4), text(5)});
            }
            sqlite3_reset(select);
            found += static_cast<qsizetype>(blocks.size());
        }
        sqlite3_finalize(select);
        return found;
    }
};

struct Figures {
    std::vector<double> projectPut, baselinePut, projectQuery, baselineQuery;
};

double millis(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy because it sorts. Of three runs 9, 4 and 6 it returns 6; an even count gives the
// upper middle value, and an empty list is not allowed.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both references are used after suspension points, so the caller must keep the objects alive
// until the task ends.
QCoro::Task<void> measure(const Workload &workload, Figures &figures)
{
    for (int run = 0; run < kRuns; ++run) {
        // Declared first in the round and so destroyed last, after the baseline has closed its
        // file in this folder.
        QTemporaryDir directory;
        const QList<const hv::SchemaBase *> schemas{&blockSchema()};
        auto store = co_await hv::ObjectStore::open(u"bench"_s, directory.path(), 8192, schemas);

        QElapsedTimer timer;
        // Started after the open, as the baseline's timer starts after its constructor, so neither
        // side is charged for creating its tables.
        timer.start();
        for (const QList<std::shared_ptr<Block>> &rows : workload.transactions) {
            co_await store->write(
                [](hv::WriteTxn &txn, const QList<std::shared_ptr<Block>> &chunk) {
                    txn.collection(blockSchema()).putAll(chunk);
                },
                rows);
        }
        figures.projectPut.push_back(millis(timer));

        timer.start();
        qsizetype found = 0;
        for (const QString &code : workload.queries) {
            const auto blocks = co_await store->read(
                [](hv::ReadTxn &txn, const QString &town2Code) {
                    return txn.collection(blockSchema()).where(hv::Filter::eq(u"town2Code"_s, town2Code)).findAll();
                },
                code);
            found += blocks.size();
        }
        figures.projectQuery.push_back(millis(timer));
        // Closed before the baseline starts, so the two databases are not open together.
        co_await store->close();

        Baseline baseline(QDir(directory.path()).filePath(u"baseline.sqlite"_s));
        timer.start();
        baseline.put(workload.transactions);
        figures.baselinePut.push_back(millis(timer));
        timer.start();
        const qsizetype baselineFound = baseline.query(workload.queries);
        figures.baselineQuery.push_back(millis(timer));

        // The times compare only if both sides found the same rows: 1,000 queries of 20 rows,
        // 20,000 in all.
        if (found != baselineFound || found != qsizetype(kQueries) * kRowsPerTown) {
            std::fprintf(stderr, "the project found %lld rows, the baseline %lld\n", static_cast<long long>(found),
                         static_cast<long long>(baselineFound));
            std::exit(1);
        }
        std::fprintf(stderr, "run %d: put %.1f / %.1f ms, query %.1f / %.1f ms\n", run + 1, figures.projectPut.back(),
                     figures.baselinePut.back(), figures.projectQuery.back(), figures.baselineQuery.back());
    }
}

void print(const char *name, const std::vector<double> &project, const std::vector<double> &baseline)
{
    const double p = median(project);
    const double b = median(baseline);
    // A ratio above 1 means the store was slower: 300 ms against 200 ms prints 1.50.
    std::printf("bench: %s project=%.1fms baseline=%.1fms ratio=%.2f\n", name, p, b, p / b);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Workload workload = makeWorkload();
    Figures figures;
    // Deferred until the event loop runs, since a quit() called before exec() would have no
    // effect.
    QTimer::singleShot(0, &app, [&] {
        // The lambda takes parameters instead of captures: its closure is a temporary that is gone
        // after the first suspension, while parameters live in the coroutine's frame.
        [](const Workload &w, Figures &f) -> QCoro::Task<void> {
            co_await measure(w, f);
            QCoreApplication::quit();
        }(workload, figures);
    });
    const int code = QCoreApplication::exec();
    // The figures are complete here, because quit() is called only after measure has finished.
    print("store-bulk-put", figures.projectPut, figures.baselinePut);
    print("store-query-index", figures.projectQuery, figures.baselineQuery);
    return code;
}
