// The address-block archive import of the first fill (streamed from the zip, parsed on its worker, batches of
// 25,000 rows into the five block collections as one bulk load) against the sqlite3 shell importing the same rows from
// plain CSV into one indexed table under the store's pragmas; and the import's peak memory against a fixed budget.
//
// Each project round runs in a child process of its own (this program with --import), so that its peak
// resident size is the import's alone.
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "block_rows.h"
#include "demo_data.h"
#include "model/api/app_dio.h"
#include "model/api/file_download.h"
#include "model/entity/api_adress_syncurl.h"
#include "model/local_db/block1_archive_import.h"
#include "model/local_db/local_db.h"
#include "platform/http/download_roots.h"
#include "platform/http/server_origins.h"
#include "state/token_storage.h"
#include "support/memory_secure_store.h"

using namespace Qt::StringLiterals;

namespace {

using namespace hv;
using namespace hv::bench;

constexpr qint64 kGeneratedRows = 2000000;
constexpr quint32 kSeed = 1;
constexpr int kRounds = 3;
constexpr double kRssBudgetMiB = 300.0;

template <Block1Partition P>
qint64 countOf(ReadTxn &txn)
{
    return txn.collection(block1PartSchema<P>()).count();
}

qint64 countRows(ReadTxn &txn)
{
    using P = Block1Partition;
    return countOf<P::part1>(txn) + countOf<P::part2>(txn) + countOf<P::part3>(txn) + countOf<P::part4>(txn) +
           countOf<P::part5>(txn);
}

// One project round, in the child: a fresh store in the folder, the timed import, the row check. Prints
// "<ms> <peak MiB>".
int importRound(const QString &archive, qint64 expected, const QString &folder)
{
    const std::shared_ptr<LocalDb> db = wait(LocalDb::open(folder));
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    QElapsedTimer timer;
    timer.start();
    wait(importBlock1Archive(db, archive, cancelled));
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const qint64 stored = wait(db->read(&countRows));
    wait(completed(db->close()));
    if (stored != expected) {
        std::fprintf(stderr, "bench: %lld rows stored instead of %lld\n", static_cast<long long>(stored),
                     static_cast<long long>(expected));
        return 1;
    }
    std::printf("%.3f %.3f\n", ms, static_cast<double>(statusKb("VmHWM")) / 1024.0);
    return 0;
}

// The archive's rows as one CSV file with its header: the same source and seed as the devserver's.
qint64 writeCsv(const QString &path)
{
    const dev::DemoData demo(100, kSeed, QString());
    dev::BlockRowSource rows = dev::archiveBlockRows(demo, kGeneratedRows, kSeed);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(u"cannot write "_s + path);
    }
    QByteArray pending = dev::blockCsvHeader();
    qint64 count = 0;
    for (std::optional<dev::BlockRow> row = rows(); row; row = rows(), ++count) {
        dev::appendBlockCsvLine(pending, *row);
        if (pending.size() >= (1 << 20)) {
            file.write(pending);
            pending.clear();
        }
    }
    file.write(pending);
    if (!file.flush()) {
        fail(u"cannot write "_s + path);
    }
    return count;
}

QByteArray runSqliteShell(const QString &database, const QByteArray &script)
{
    QProcess shell;
    shell.setStandardErrorFile(QProcess::nullDevice());
    shell.start(u"sqlite3"_s, {database});
    shell.write(script);
    shell.closeWriteChannel();
    if (!shell.waitForFinished(600000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        fail(u"sqlite3 failed"_s);
    }
    return shell.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 5 && arguments.at(1) == u"--import") {
        return importRound(arguments.at(2), arguments.at(3).toLongLong(), arguments.at(4));
    }

    QTemporaryDir work;
    if (!work.isValid()) {
        fail(u"cannot create a work folder"_s);
    }
    DevServerProcess server({u"--block-rows"_s, QString::number(kGeneratedRows), u"--seed"_s, QString::number(kSeed)});
    ServerOrigins::use(server.gateway, server.authServer);
    const std::shared_ptr<const Auth> session = login();
    TokenStorage::install(std::make_shared<test::MemorySecureStore>());
    wait(completed(TokenStorage::write(*session->accessToken)));
    DownloadRoots::install({work.path()});

    const std::shared_ptr<HttpClient> dio = AppDio::create({[session] { return session; }, &noLogout});
    const ApiAdressSyncurl sync = wait(dio->fetch<ApiAdressSyncurl>({.path = u"/v1/address/sync-url"_s}));
    if (sync.urlList.isEmpty()) {
        fail(u"no archive URL"_s);
    }
    const QString archive = work.filePath(u"block1s.zip"_s);
    QElapsedTimer downloadTimer;
    downloadTimer.start();
    wait(downloadZip(sync.urlList.at(0), archive, CancellationToken()));
    const double downloadMs = static_cast<double>(downloadTimer.nsecsElapsed()) / 1e6;

    const QString csv = work.filePath(u"blocks.csv"_s);
    const qint64 rows = writeCsv(csv);

    int round = 0;
    const auto project = [&]() {
        const QString folder = work.filePath(u"project-%1"_s.arg(++round));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--import"_s, archive, QString::number(rows), folder});
        if (!child.waitForFinished(1800000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            fail(u"the import round failed"_s);
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2) {
            fail(u"the import round printed no figures"_s);
        }
        QDir(folder).removeRecursively();
        return std::pair{figures.at(0).toDouble(), figures.at(1).toDouble()};
    };
    const auto baseline = [&]() {
        const QString database = work.filePath(u"baseline.sqlite"_s);
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
            QFile::remove(database + suffix);
        }
        // The store's pragmas and layout: the CSV's five columns, the row id that SQLite assigns, and the index on
        // the town2 code. The row id is the table's own rowid, the same B-tree as an "id" INTEGER PRIMARY KEY
        // column: declared as a sixth column, it would make the shell write one warning line per row ("expected 6
        // columns but found 5"), which doubles the baseline's time.
        const QByteArray script = "PRAGMA journal_mode=WAL;\n"
                                  "PRAGMA synchronous=FULL;\n"
                                  "CREATE TABLE \"Block1Part\" (\"block1Code\" TEXT, \"block1Name\" TEXT, "
                                  "\"longitude\" REAL, \"latitude\" REAL, \"town2Code\" TEXT);\n"
                                  "CREATE INDEX \"Block1Part_town2Code\" ON \"Block1Part\" (\"town2Code\");\n"
                                  ".import --csv --skip 1 '" +
                                  csv.toUtf8() + "' Block1Part\n";
        QElapsedTimer timer;
        timer.start();
        runSqliteShell(database, script);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (runSqliteShell(database, "SELECT count(*) FROM Block1Part;\n").trimmed().toLongLong() != rows) {
            fail(u"the baseline stored another number of rows"_s);
        }
        return ms;
    };

    std::vector<double> projectMs;
    std::vector<double> projectMiB;
    std::vector<double> baselineMs;
    for (int i = 0; i < kRounds; ++i) {
        const auto [ms, mib] = project();
        projectMs.push_back(ms);
        projectMiB.push_back(mib);
        baselineMs.push_back(baseline());
    }

    std::printf("rows: %lld, archive: %.1f MiB, download: %.1f ms\n", static_cast<long long>(rows),
                static_cast<double>(QFileInfo(archive).size()) / (1024.0 * 1024.0), downloadMs);
    const double projectMedian = median(projectMs);
    const double baselineMedian = median(baselineMs);
    const double rssMedian = median(projectMiB);
    std::printf("bench: archive-import project=%.1fms baseline=%.1fms ratio=%.2f\n", projectMedian, baselineMedian,
                projectMedian / baselineMedian);
    std::printf("bench: archive-import-peak-rss project=%.1fMiB baseline=%.0fMiB ratio=%.2f\n", rssMedian,
                kRssBudgetMiB, rssMedian / kRssBudgetMiB);
    return 0;
}
