// The address-block archive import: archives written here with QuaZip, read into a real local database;
// the archive step of the fill against a scripted download and fake sync URLs. Dates are local time, so
// this runs under two time zones.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "common/constant/preference_key.h"
#include "common/util/date_time_text.h"
#include "model/local_db/block1_archive_import.h"
#include "model/local_db/local_db.h"
#include "model/repository/address_repositories.h"
#include "platform/http/download_roots.h"
#include "state/app_directory_provider.h"
#include "state/shared_preference.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/fake_clock.h"
#include "support/scripted_http_server.h"
#include "support/temporary_directories.h"
#include "support/temporary_preferences.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::Block1ImportLimits;
using hv::Block1Partition;
using hv::LocalDb;
using hv::test::awaitTask;
using hv::test::DebugPrintCapture;

namespace {

// Upper bound handed to awaitTask for each database call and import, so a task that hangs ends the
// test instead of blocking the run.
constexpr std::chrono::milliseconds kLimit = 60s;
// Carries no line end, since splitsLines() appends a different one per case. Its 50 bytes also
// serve as the line cap in checksArchive(), so a longer header moves that limit as well.
const QByteArray kHeader = "block1Code,block1Name,longitude,latitude,town2Code";

// Describes one entry to be written by writeArchive(). A folder is written like a file and is told
// apart by the trailing slash of its name; the other kinds change how QuaZip opens the entry.
struct ArchiveEntry {
    enum class Kind { file, folder, symlink, encrypted, stored };
    QString name;
    QByteArray content{};
    // The default lets file() build an entry from a name and its content alone.
    Kind kind = Kind::file;
};
using Entries = QList<ArchiveEntry>;

ArchiveEntry file(QString name, QByteArray content)
{
    return {std::move(name), std::move(content)};
}

// One CSV line of a block of the town2; the block code is the town2 code and five digits.
QByteArray row(const QByteArray &town2, int number)
{
    // For town2 "01101001001" and number 7 this gives
    // "0110100100100007,7番,139.5,35.25,01101001001". The padding does not cut longer numbers, so a
    // number above 99999 would yield a block code of more than 16 digits.
    return town2 + QByteArray::number(number).rightJustified(5, '0') + ',' + QByteArray::number(number) +
           "番,139.5,35.25," + town2;
}

// The stored form that row() gives, as storedRows() prints it.
QString stored(int partition, const QByteArray &town2, int number)
{
    // The comparison works on text because 139.5 and 35.25 are exact as doubles and print back
    // with the same digits. A coordinate with more than six significant digits would be rounded by
    // QString::number and no longer match.
    return u"P%1 "_s.arg(partition) + QString::fromUtf8(row(town2, number));
}

// A header line and the rows, each ended by LF.
QByteArray csv(const QList<QByteArray> &rows)
{
    QByteArray text = kHeader + '\n';
    for (const QByteArray &line : rows) {
        text += line + '\n';
    }
    return text;
}

// Writes the entries in the given order, then opens the archive again to check what was stored. It
// returns void because the QVERIFY and QCOMPARE macros leave a failing function with a bare
// return.
void writeArchive(const QString &path, const Entries &entries)
{
    QuaZip zip(path);
    // Set before any entry is written, because some names hold characters outside ASCII, such as
    // the full-width digits in readsDate_data().
    zip.setFileNameCodec("UTF-8");
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const ArchiveEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        QuaZipFile out(&zip);
        bool opened = false;
        switch (entry.kind) {
        case ArchiveEntry::Kind::file:
        case ArchiveEntry::Kind::folder:
            opened = out.open(QIODevice::WriteOnly, info);
            break;
        case ArchiveEntry::Kind::symlink:
            // The upper 16 bits of the external attributes hold the Unix mode: octal 0120000 is
            // the link type and 0777 the permissions. It must be set before open(), which writes
            // the entry's header.
            info.externalAttr = 0120777U << 16; // a Unix symbolic link
            opened = out.open(QIODevice::WriteOnly, info);
            break;
        case ArchiveEntry::Kind::encrypted:
            // Passing a password is what makes QuaZip encrypt the entry.
            opened = out.open(QIODevice::WriteOnly, info, "secret");
            break;
        case ArchiveEntry::Kind::stored:
            // The last argument is compression method 0, so the CSV text lies unchanged in the
            // archive, where patchArchive() can find and alter it.
            opened = out.open(QIODevice::WriteOnly, info, nullptr, 0, 0);
            break;
        }
        QVERIFY2(opened, qPrintable(entry.name));
        QCOMPARE(out.write(entry.content), entry.content.size());
        // An archive has one entry open for writing at a time, so this one is finished before the
        // loop opens the next. close() returns nothing; a failure shows in getZipError().
        out.close();
        QCOMPARE(out.getZipError(), 0);
    }
    // Closing writes the central directory, without which the archive could not be opened for the
    // check below.
    zip.close();
    QCOMPARE(zip.getZipError(), 0);
    // QuaZip writes names as given; a normalised name would make the entry rules untested.
    QuaZip check(path);
    check.setFileNameCodec("UTF-8");
    QVERIFY(check.open(QuaZip::mdUnzip));
    // The count and the name lookups together show that no entry was dropped and that each name
    // was kept as given.
    QCOMPARE(check.getEntriesCount(), entries.size());
    for (const ArchiveEntry &entry : entries) {
        QVERIFY2(check.getFileNameList().contains(entry.name), qPrintable(entry.name));
    }
}

// Replaces the first `from` in the archive's bytes by `to` (same length): damages a stored entry's data.
void patchArchive(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile archive(path);
    QVERIFY(archive.open(QIODevice::ReadWrite));
    QByteArray bytes = archive.readAll();
    // The search covers the raw archive, so the text must be stored uncompressed. The recorded CRC
    // is left as it was and no longer fits the changed data.
    const qsizetype at = bytes.indexOf(from);
    QVERIFY(at >= 0);
    bytes.replace(at, from.size(), to);
    // readAll() left the position at the end; without the seek the bytes would be appended as a
    // second copy.
    QVERIFY(archive.seek(0));
    QCOMPARE(archive.write(bytes), bytes.size());
}

// Prints the rows of one collection in the form of stored(). The partition is a template argument
// because each one has its own schema type, so the five cannot be visited in a runtime loop.
template <Block1Partition P>
void appendRows(hv::ReadTxn &txn, QStringList &out)
{
    // A missing coordinate prints as -1, which stored() does not produce, so a lost value shows up
    // as a difference.
    const auto number = [](const std::optional<double> &value) { return QString::number(value.value_or(-1)); };
    for (const auto &block : txn.collection(hv::block1PartSchema<P>()).query().findAll()) {
        // The number goes in first; the five strings then fill %2 to %6 in a single pass, so a
        // percent sign inside a value is not taken for a placeholder. The enum counts from 0,
        // hence the added 1.
        out << u"P%1 %2,%3,%4,%5,%6"_s.arg(static_cast<int>(P) + 1)
                   .arg(block->block1Code, block->block1Name, number(block->longitude), number(block->latitude),
                        block->town2Code);
    }
}

// Reads the five collections within one transaction. The result is grouped by partition, not by
// file order, and the expected lists in the tests follow that grouping.
QStringList readRows(hv::ReadTxn &txn)
{
    QStringList out;
    appendRows<Block1Partition::part1>(txn, out);
    appendRows<Block1Partition::part2>(txn, out);
    appendRows<Block1Partition::part3>(txn, out);
    appendRows<Block1Partition::part4>(txn, out);
    appendRows<Block1Partition::part5>(txn, out);
    return out;
}

template <Block1Partition P>
qint64 countOf(hv::ReadTxn &txn)
{
    return txn.collection(hv::block1PartSchema<P>()).count();
}

// Sums the five collections inside one read transaction, which is cheaper than building the text
// of thousands of rows.
qint64 countRows(hv::ReadTxn &txn)
{
    using P = Block1Partition;
    return countOf<P::part1>(txn) + countOf<P::part2>(txn) + countOf<P::part3>(txn) + countOf<P::part4>(txn) +
           countOf<P::part5>(txn);
}

// One put as the observer saw it: partition number (1-5) and row count.
using Put = QPair<int, qsizetype>;

// The sync-URL repository: answers the scripted list (or nothing) and moves the clock on, so the fallback
// time shows whether it was taken before the request.
class FakeSyncurlRepository final : public hv::AddressSyncurlRepository
{
public:
    // Keeps a reference to the clock, so the clock has to outlive the repository and the container
    // that holds it.
    FakeSyncurlRepository(std::optional<QStringList> urls, hv::test::FakeClock &clock)
        : _urls(std::move(urls)), _clock(clock)
    {}

    QCoro::Task<std::optional<hv::ApiAdressSyncurl>> fetchSync() override
    {
        // The fake clock starts at 09:00 in these tests. A fallback time taken after the request
        // would therefore read 09:05 and fail the comparison.
        _clock.advance(5min);
        if (!_urls) {
            co_return std::nullopt;
        }
        co_return hv::ApiAdressSyncurl{.urlList = *_urls};
    }

private:
    // No value stands for a failed request, which is a different case from a list holding empty
    // URLs.
    std::optional<QStringList> _urls;
    hv::test::FakeClock &_clock;
};

} // namespace

// The data tables pass these types through Qt's meta-type system. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(ArchiveEntry)
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestBlock1ArchiveImport final : public QObject
{
    Q_OBJECT

private:
    // Holds both the archive and the database files, so it must outlive the open database.
    std::unique_ptr<QTemporaryDir> _folder;
    std::shared_ptr<LocalDb> _db;
    // Shared with the running import: a test sets it, directly or from the put observer, and the
    // import reads it.
    std::shared_ptr<std::atomic_bool> _cancelled;

    QString archivePath() const { return _folder->filePath(u"block1s.zip"_s); }

    // Writes the archive and imports it into the test's database. Yields the date found in the
    // entry names, or nothing; errors of the import pass through to the caller, which
    // checksArchive() relies on. A second call in the same test would replace the archive.
    std::optional<QDateTime> runImport(const Entries &entries, Block1ImportLimits limits = {},
                                       hv::Block1PutObserver onPut = {})
    {
        writeArchive(archivePath(), entries);
        return awaitTask(hv::importBlock1Archive(_db, archivePath(), _cancelled, limits, std::move(onPut)), kLimit);
    }
    QStringList rows() { return awaitTask(_db->read(&readRows), kLimit); }
    qint64 rowCount() { return awaitTask(_db->read(&countRows), kLimit); }

private slots:
    // Runs before each data row, so each one starts with an empty database and a cleared cancel
    // flag.
    void init()
    {
        _folder = std::make_unique<QTemporaryDir>();
        QVERIFY(_folder->isValid());
        _db = awaitTask(LocalDb::open(_folder->filePath(u"db"_s)), kLimit);
        _cancelled = std::make_shared<std::atomic_bool>(false);
    }
    void cleanup()
    {
        if (_db) {
            // The order matters: the database is closed first, then its handle is released, and
            // the folder with its files is deleted last.
            awaitTask(_db->close(), kLimit);
        }
        _db.reset();
        _folder.reset();
    }

    // Every line ending, read in chunks that split a CR LF (a chunk of one byte ends at every CR), gives the
    // same rows, and no CR stays on a town2 code.
    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("chunk");
        // The prefixes 01, 13 and 47 lead to partitions 1, 2 and 5, so each line has a collection
        // of its own and a lost or merged line is easy to place.
        const QByteArray a = row("01101001001", 1);
        const QByteArray b = row("13101001001", 2);
        const QByteArray c = row("47101001001", 3);
        const QList<std::pair<const char *, QByteArray>> endings{
            {"LF", kHeader + '\n' + a + '\n' + b + '\n' + c + '\n'},
            {"CR LF", kHeader + "\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n"},
            {"CR", kHeader + '\r' + a + '\r' + b + '\r' + c + '\r'},
            {"mixed", kHeader + "\r\n" + a + '\r' + b + '\n' + c + "\r\n"},
            {"no final terminator", kHeader + "\r\n" + a + "\r\n" + b + "\r\n" + c},
            {"CR LF, no final terminator", kHeader + '\n' + a + '\n' + b + "\r\n" + c}};
        for (const auto &[name, content] : endings) {
            // One byte splits each CR LF, two and seven bytes cut at shifting places, and 64 KiB
            // takes the whole content, under 200 bytes, in a single read.
            for (const qint64 chunk : {qint64(1), qint64(2), qint64(7), qint64(64 * 1024)}) {
                QTest::addRow("%s, %lld-byte reads", name, static_cast<long long>(chunk)) << content << chunk;
            }
        }
        // The CR of a CR LF ends the first read exactly.
        const QByteArray first = kHeader + "\r\n" + a + '\r';
        // The header's 50 bytes, CR LF, 45 bytes of row and one CR make 98, so the second read
        // begins with the LF. That LF belongs to the line already ended and must not count as an
        // empty line.
        QTest::addRow("CR LF across reads of %lld", static_cast<long long>(first.size()))
            << QByteArray(first + '\n' + b + "\r\n" + c + "\r\n") << qint64(first.size());
    }
    void splitsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, chunk);
        Block1ImportLimits limits;
        limits.readChunkBytes = chunk;
        // The entry name holds no date, so a successful import returns none.
        QVERIFY(!runImport({file(u"block1s.csv"_s, content)}, limits));
        QCOMPARE(rows(),
                 (QStringList{stored(1, "01101001001", 1), stored(2, "13101001001", 2), stored(5, "47101001001", 3)}));
    }

    // The prefecture digits of the town2 code choose the collection; a code outside 01-47 skips its line
    // alone, with the converter's debug line.
    void routesByPrefecture()
    {
        const DebugPrintCapture printed;
        // The prefixes 48 and 00 lie just outside the range on either side, with good rows before,
        // between and after them to show that the import goes on.
        runImport({file(u"block1s.csv"_s, csv({row("01101001001", 1), row("48101001001", 2), row("13101001001", 3),
                                               row("00101001001", 4), row("47101001001", 5)}))});
        QCOMPARE(rows(),
                 (QStringList{stored(1, "01101001001", 1), stored(2, "13101001001", 3), stored(5, "47101001001", 5)}));
        // Each line names the town2 code and then the block code, in file order.
        QCOMPARE(printed.lines(), (QStringList{u"default 48101001001 - 4810100100100002"_s,
                                               u"default 00101001001 - 0010100100100004"_s}));
    }

    // 12,000 rows over all five collections, 5,000 lines a batch: batches of 5,000, 5,000 and 2,000 lines, each
    // written as one put per collection in collection order.
    void writesBatchesInPartitionOrder()
    {
        // One town2 per partition, in partition order, so that i % 5 spreads the lines evenly.
        const QList<QByteArray> town2s{"01101001001", "12101001001", "18101001001", "27101001001", "34101001001"};
        QList<QByteArray> lines;
        for (int i = 0; i < 12000; ++i) {
            // The number runs from 0 to 11999, so all block codes differ and the final count of
            // 12000 does not depend on how equal codes are treated.
            lines << row(town2s.at(i % 5), i);
        }
        Block1ImportLimits limits;
        limits.batchLines = 5000;
        QList<Put> puts;
        runImport({file(u"block1s.csv"_s, csv(lines))}, limits, [&puts](Block1Partition partition, qsizetype count) {
            puts.append({static_cast<int>(partition) + 1, count});
        });
        QList<Put> expected;
        // Each batch is shared by five collections: 5000 / 5 = 1000 twice, then 2000 / 5 = 400,
        // which makes 15 puts in all.
        for (const qsizetype perPartition : {1000, 1000, 400}) {
            for (int partition = 1; partition <= 5; ++partition) {
                expected.append({partition, perPartition});
            }
        }
        QCOMPARE(puts, expected);
        QCOMPARE(rowCount(), 12000);
    }

    // Entries that are folders, links or unsafe names import nothing; the others around them do.
    void skipsEntries_data()
    {
        QTest::addColumn<ArchiveEntry>("entry");
        // Uses prefix 11 and number 9, unlike the row of b.csv, so an entry imported by mistake
        // adds a visible row.
        const QByteArray rows = csv({row("11101001001", 9)});
        QTest::newRow("folder") << ArchiveEntry{u"block1s_20250623_101500_x/"_s, {}, ArchiveEntry::Kind::folder};
        QTest::newRow("parent step") << file(u"../x.csv"_s, rows);
        QTest::newRow("absolute") << file(u"/abs.csv"_s, rows);
        QTest::newRow("drive") << file(u"C:x.csv"_s, rows);
        // Backslashes count as separators here, so the parent steps are found even though the name
        // has no slash.
        QTest::newRow("backslash parent steps") << file(u"a\\..\\..\\x.csv"_s, rows);
        QTest::newRow("symbolic link") << ArchiveEntry{u"link.csv"_s, rows, ArchiveEntry::Kind::symlink};
    }
    void skipsEntries()
    {
        QFETCH(ArchiveEntry, entry);
        const DebugPrintCapture printed;
        // The skipped entry comes first and would give a date: it must not.
        entry.name.replace(u"x.csv"_s, u"block1s_20250623_101500_x.csv"_s);
        // b.csv carries no date, so any date returned could only have come from the skipped entry.
        const std::optional<QDateTime> date = runImport({entry, file(u"b.csv"_s, csv({row("01101001001", 1)}))});
        QVERIFY(!date);
        QCOMPARE(rows(), QStringList{stored(1, "01101001001", 1)});
        // Exactly one line: the skipped entry is reported once and b.csv prints nothing. Only the
        // start of the line is compared below, which leaves the wording of the reason free.
        QCOMPARE(printed.lines().size(), 1);
        QVERIFY2(printed.lines().at(0).startsWith(u"skip archive entry \""_s + entry.name + u'"'),
                 qPrintable(printed.lines().at(0)));
    }

    // The date comes from the first imported entry whose last name component carries a valid one.
    void readsDate_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected"); // empty: none
        // The later entry has a valid date too, an older one, which shows that the first match
        // wins over both the last and the earliest.
        QTest::newRow("first dated entry")
            << QStringList{u"x/block1s_20250623_101500_13.csv"_s, u"block1s_20240101_000000_1.csv"_s}
            << u"2025-06-23 10:15:00.000"_s;
        // The name has a backslash before the dated part, so the last component must be found
        // behind that separator as well.
        QTest::newRow("after an undated entry")
            << QStringList{u"blocks.csv"_s, u"a\\block1s_20250623_101500_2.csv"_s} << u"2025-06-23 10:15:00.000"_s;
        // The second name lacks the underscore after the time and therefore does not count as
        // dated.
        QTest::newRow("no dated entry") << QStringList{u"a.csv"_s, u"block1s_20250623_101500.csv"_s} << QString();
        // A date that fits the pattern but not the calendar is passed over, and the search goes on
        // to the next entry.
        QTest::newRow("month 13, then a valid one")
            << QStringList{u"block1s_20251323_101500_1.csv"_s, u"block1s_20250623_101500_2.csv"_s}
            << u"2025-06-23 10:15:00.000"_s;
        QTest::newRow("hour 25 only") << QStringList{u"block1s_20250623_251500_1.csv"_s} << QString();
        QTest::newRow("date in a folder name only") << QStringList{u"block1s_20250623_101500_/a.csv"_s} << QString();
        // The year is written in full-width digits, which Unicode also classes as digits; only the
        // ASCII ones are accepted.
        QTest::newRow("other digits") << QStringList{u"block1s_２０２５0623_101500_1.csv"_s} << QString();
    }
    void readsDate()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        Entries entries;
        for (int i = 0; i < names.size(); ++i) {
            // The number i + 1 gives each file its own block code, so the row count at the end
            // proves that files without a usable date were imported too.
            entries << file(names.at(i), csv({row("01101001001", i + 1)}));
        }
        const std::optional<QDateTime> date = runImport(entries);
        QCOMPARE(date ? hv::dateTimeText(*date) : QString(), expected);
        QCOMPARE(rowCount(), names.size());
    }

    // Faults of the archive fail the import with an error naming them; the limits are lowered here. The header line
    // exactly at the cap still imports.
    void checksArchive_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<qint64>("maxLineBytes");
        QTest::addColumn<qint64>("maxTotalBytes");
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<QString>("error"); // empty: imports
        const Block1ImportLimits defaults;
        const QByteArray good = csv({row("01101001001", 1)});
        const QByteArray line = row("01101001001", 2); // shorter than the header
        // 50 bytes, the exact length of the header, while the plain row has 45. The cap thus lets
        // both through and refuses a line padded to 51.
        const qint64 cap = kHeader.size();
        const QString overCap = u"line 2 of the archive entry \"a.csv\" is longer than %1 bytes"_s.arg(cap);
        QTest::newRow("empty entry") << Entries{file(u"a.csv"_s, good), file(u"b.csv"_s, {})} << defaults.maxLineBytes
                                     << defaults.maxTotalBytes << defaults.maxEntries
                                     << u"the archive entry \"b.csv\" has no header line"_s;
        // A header without rows is a valid entry; an entry of zero bytes, as in the case above, is
        // not.
        QTest::newRow("header only") << Entries{file(u"a.csv"_s, kHeader + '\n')} << defaults.maxLineBytes
                                     << defaults.maxTotalBytes << defaults.maxEntries << QString();
        // The entry is intact here. checksArchive() recognises the stored kind and damages the
        // archive before importing it.
        QTest::newRow("bad CRC") << Entries{ArchiveEntry{u"a.csv"_s, good, ArchiveEntry::Kind::stored}}
                                 << defaults.maxLineBytes << defaults.maxTotalBytes << defaults.maxEntries
                                 << u"the archive entry \"a.csv\" fails its CRC check"_s;
        QTest::newRow("encrypted") << Entries{ArchiveEntry{u"a.csv"_s, good, ArchiveEntry::Kind::encrypted}}
                                   << defaults.maxLineBytes << defaults.maxTotalBytes << defaults.maxEntries
                                   << u"the archive entry \"a.csv\" is encrypted"_s;
        QTest::newRow("header at the cap") << Entries{file(u"a.csv"_s, csv({line}))} << cap << defaults.maxTotalBytes
                                           << defaults.maxEntries << QString();
        QTest::newRow("line over the cap") << Entries{file(u"a.csv"_s, csv({line.leftJustified(cap + 1, 'x')}))} << cap
                                           << defaults.maxTotalBytes << defaults.maxEntries << overCap;
        // A last line that no terminator ends is measured against the cap as well.
        QTest::newRow("line over the cap, no terminator")
            << Entries{file(u"a.csv"_s, kHeader + '\n' + line.leftJustified(cap + 1, 'x'))} << cap
            << defaults.maxTotalBytes << defaults.maxEntries << overCap;
        // Each file has 97 bytes: 50 of header, 45 of row and two line ends. Two of them fill a
        // limit of 194 exactly, so the limit covers the sum over the entries and is itself
        // allowed.
        QTest::newRow("total at the cap")
            << Entries{file(u"a.csv"_s, good), file(u"b.csv"_s, good)} << defaults.maxLineBytes
            << qint64(2 * good.size()) << defaults.maxEntries << QString();
        // One byte less, 193, is enough to fail the import.
        QTest::newRow("total over the cap")
            << Entries{file(u"a.csv"_s, good), file(u"b.csv"_s, good)} << defaults.maxLineBytes
            << qint64(2 * good.size() - 1) << defaults.maxEntries
            << u"the block archive holds more than %1 bytes decompressed"_s.arg(2 * good.size() - 1);
        // Three entries against a limit of 2: the folder counts although nothing is imported from
        // it.
        QTest::newRow("entries over the cap, a folder among them")
            << Entries{ArchiveEntry{u"f/"_s, {}, ArchiveEntry::Kind::folder}, file(u"a.csv"_s, good),
                       file(u"b.csv"_s, good)}
            << defaults.maxLineBytes << defaults.maxTotalBytes << 2 << u"the block archive has more than 2 entries"_s;
        // The latitude is missing. The error starts with the place and then gives the converter's
        // text.
        QTest::newRow("four fields")
            << Entries{file(u"a.csv"_s, csv({"0110100100100001,1番,139.5,01101001001"}))} << defaults.maxLineBytes
            << defaults.maxTotalBytes << defaults.maxEntries
            << u"line 2 of the archive entry \"a.csv\": A block row has fewer than five fields"_s;
        // "1番" in CP932: rows of another encoding are refused, never stored as replacement characters.
        QTest::newRow("CP932 row") << Entries{file(u"a.csv"_s, good),
                                              file(u"sjis.csv"_s,
                                                   csv({"0110100100100001,1\x94\xd4,139.5,35.1,01101001001"}))}
                                   << defaults.maxLineBytes << defaults.maxTotalBytes << defaults.maxEntries
                                   << u"line 2 of the archive entry \"sjis.csv\" is not UTF-8"_s;
    }
    void checksArchive()
    {
        QFETCH(Entries, entries);
        QFETCH(qint64, maxLineBytes);
        QFETCH(qint64, maxTotalBytes);
        QFETCH(int, maxEntries);
        QFETCH(QString, error);
        Block1ImportLimits limits;
        limits.maxLineBytes = maxLineBytes;
        limits.maxTotalBytes = maxTotalBytes;
        limits.maxEntries = maxEntries;
        const DebugPrintCapture printed; // skipped entries are noted
        // Only the CRC case uses this kind. It cannot go through runImport(), because the damage
        // has to happen between writing the archive and importing it.
        if (entries.at(0).kind == ArchiveEntry::Kind::stored) {
            writeArchive(archivePath(), entries);
            // The replacement has the same length, so sizes and offsets in the archive still hold,
            // and 139.6 is still a valid number. That leaves the CRC as the one thing that can
            // fail.
            patchArchive(archivePath(), "139.5", "139.6");
            try {
                awaitTask(hv::importBlock1Archive(_db, archivePath(), _cancelled, limits), kLimit);
                QFAIL("the import succeeded");
            } catch (const hv::Block1ArchiveError &caught) {
                QCOMPARE(QString::fromUtf8(caught.what()), error);
            }
            // The damaged row would parse, so an empty store shows that the failed check kept it
            // out.
            QCOMPARE(rowCount(), 0);
            return;
        }
        // Success means that no exception arrives; one thrown here would leave the test function
        // and fail it.
        if (error.isEmpty()) {
            runImport(entries, limits);
            return;
        }
        try {
            runImport(entries, limits);
            // Reached when the expected error did not come. An exception of another type is not
            // caught below and fails the test too.
            QFAIL("the import succeeded");
        } catch (const hv::Block1ArchiveError &caught) {
            QCOMPARE(QString::fromUtf8(caught.what()), error);
        }
    }

    // A cancel during a batch lets that batch finish and starts nothing further: neither the next batch nor
    // the next entry. Every row of the batches written is in the store when the import returns (the batches
    // share transactions), whichever batch the cancel comes in. The import then yields no date.
    void cancelEndsAfterRunningBatch_data()
    {
        QTest::addColumn<int>("cancelAtPut");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("expectedPuts");
        // The first entry's 7000 rows make batches of 5000 and 2000, each with two puts, and the
        // second entry adds one row with one put. Puts 1 and 2 thus belong to batch one, 3 and 4
        // to batch two, and 5 to the last. A cancel at put 1 still lets put 2 happen.
        QTest::newRow("first batch, first put") << 1 << qint64(5000) << 2;
        QTest::newRow("first batch, last put") << 2 << qint64(5000) << 2;
        QTest::newRow("end of the first entry") << 3 << qint64(7000) << 4;
        QTest::newRow("end of the first entry, last put") << 4 << qint64(7000) << 4;
        // Everything is stored, 7000 + 1 rows, yet the cancel still means that no date is
        // returned.
        QTest::newRow("last batch") << 5 << qint64(7001) << 5;
    }
    void cancelEndsAfterRunningBatch()
    {
        QFETCH(int, cancelAtPut);
        QFETCH(qint64, stored);
        QFETCH(int, expectedPuts);
        QList<QByteArray> first;
        for (int i = 0; i < 7000; ++i) {
            // Even numbers go to partition 1 and odd ones to partition 2, so each batch of this
            // entry touches exactly two collections.
            first << row(i % 2 == 0 ? "01101001001" : "13101001001", i);
        }
        Block1ImportLimits limits;
        limits.batchLines = 5000;
        int puts = 0;
        const std::optional<QDateTime> date =
            runImport({file(u"block1s_20250623_101500_1.csv"_s, csv(first)),
                       file(u"block1s_20250623_101500_2.csv"_s, csv({row("47101001001", 1)}))},
                      limits, [&](Block1Partition, qsizetype) {
                          // Counting goes on after the flag is set, so puts made after the cancel
                          // appear in the total.
                          if (++puts == cancelAtPut) {
                              *_cancelled = true;
                          }
                      });
        // Both entry names carry a valid date, so its absence is due to the cancel alone.
        QVERIFY(!date);
        QCOMPARE(rowCount(), stored);
        QCOMPARE(puts, expectedPuts);
    }

    // The archive step of the fill: sync URLs, the download, the import and the stored change times.
    void fetchBlock1s_data()
    {
        QTest::addColumn<std::optional<QStringList>>("urls"); // "ARCHIVE": the scripted download
        QTest::addColumn<QStringList>("archiveNames");
        QTest::addColumn<bool>("badLineInBatch2");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("outcome");   // "imported", "noUrl" or the error text
        QTest::addColumn<QString>("changedAt"); // empty: no key written
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<bool>("archiveKept");
        // Wraps the list so that the type streamed into the row is exactly the column's type.
        const auto urlList = [](QStringList urls) { return std::optional<QStringList>(std::move(urls)); };
        const QString fallback = u"2024-04-01 09:00:00.000"_s; // the fake clock before the request
        const QStringList dated{u"x/block1s_20250623_101500_13.csv"_s};
        const QStringList undated{u"blocks.csv"_s};
        QTest::newRow("dated archive") << urlList({u"ARCHIVE"_s}) << dated << false << false << u"imported"_s
                                       << u"2025-06-23 10:15:00.000"_s << qint64(3) << false;
        QTest::newRow("undated archive") << urlList({u"ARCHIVE"_s}) << undated << false << false << u"imported"_s
                                         << fallback << qint64(3) << false;
        // Empty URLs are passed over and the first usable one is downloaded.
        QTest::newRow("first URL empty") << urlList({u""_s, u"ARCHIVE"_s}) << dated << false << false << u"imported"_s
                                         << u"2025-06-23 10:15:00.000"_s << qint64(3) << false;
        // With empty URLs only, nothing is requested and no change time is written, but this is an
        // outcome and not an error.
        QTest::newRow("no URL") << urlList({u""_s, u""_s}) << dated << false << false << u"noUrl"_s << QString()
                                << qint64(0) << false;
        QTest::newRow("sync URL request fails") << std::optional<QStringList>() << dated << false << false
                                                << u"failed: fetch block1s"_s << QString() << qint64(0) << false;
        // The flag is set from the start, yet the download still runs and the import then stops
        // before its first row. The step reports "imported", writes the fallback time because
        // there is no date, and keeps the archive.
        QTest::newRow("cancel after the download")
            << urlList({u"ARCHIVE"_s}) << dated << false << true << u"imported"_s << fallback << qint64(0) << true;
        // The batch written before the failing one stays.
        const int batch = Block1ImportLimits().batchLines;
        QTest::newRow("four-field line in batch 2")
            << urlList({u"ARCHIVE"_s}) << dated << true << false
            << u"line %1 of the archive entry \"x/block1s_20250623_101500_13.csv\": A block row has fewer than "
               u"five fields"_s.arg(batch + 2)
            << QString() << qint64(batch) << true;
    }
    void fetchBlock1s()
    {
        QFETCH(std::optional<QStringList>, urls);
        QFETCH(QStringList, archiveNames);
        QFETCH(bool, badLineInBatch2);
        QFETCH(bool, cancelled);
        QFETCH(QString, outcome);
        QFETCH(QString, changedAt);
        QFETCH(qint64, stored);
        QFETCH(bool, archiveKept);

        hv::test::TemporaryPreferences preferences;
        preferences.open();
        hv::test::FakeClock clock;
        const auto directories = std::make_shared<hv::test::TemporaryDirectories>();
        // The roots are installed for the whole process, so they are replaced by an empty list
        // once the fetch is over.
        hv::DownloadRoots::install({directories->applicationSupport()});
        hv::test::ScriptedHttpServer server;

        QList<QByteArray> lines{row("01101001001", 1), row("13101001001", 2), row("47101001001", 3)};
        if (badLineInBatch2) {
            lines.clear();
            for (int i = 0; i < Block1ImportLimits().batchLines; ++i) {
                lines << row("01101001001", i);
            }
            // The good row after the bad one belongs to the same batch, and the expected count
            // shows that it is not stored either.
            lines << "0110100100199999,x,139.5,01101001001" << row("13101001001", 1);
        }
        // The archive is built away from the application support folder, so the later checks there
        // see only what the fetch itself left.
        QTemporaryDir source;
        Entries entries;
        for (const QString &name : archiveNames) {
            entries << file(name, csv(lines));
        }
        writeArchive(source.filePath(u"a.zip"_s), entries);
        QFile built(source.filePath(u"a.zip"_s));
        QVERIFY(built.open(QIODevice::ReadOnly));
        // Queued in all cases, also when no download is expected; the request count below shows
        // whether it was used.
        server.enqueue(hv::test::ReplyScript::text(200, built.readAll(), "application/zip"));
        if (urls) {
            // The server's address is known only at run time, so the table holds a placeholder. It
            // is replaced before the repository below takes its copy of the list.
            urls->replaceInStrings(u"ARCHIVE"_s, server.origin() + u"/files/block1s.zip"_s);
        }

        // The container shares its clock with the fake repository, which is how the advance during
        // the request can affect a time taken afterwards.
        hv::ProviderContainer container(
            clock,
            std::vector{
                hv::directoriesProvider.overrideWithValue(std::shared_ptr<const hv::Directories>(directories)),
                hv::addressSyncurlRepositoryProvider.overrideWithValue(std::shared_ptr<hv::AddressSyncurlRepository>(
                    std::make_shared<FakeSyncurlRepository>(urls, clock)))});
        // What a download cut short by a kill left beside the archive; a download clears it first.
        const QString block1Folder = QDir(directories->applicationSupport()).filePath(u"block1"_s);
        QVERIFY(QDir().mkpath(block1Folder));
        QTemporaryFile leftover(block1Folder + u"/block1s.zip.XXXXXX"_s);
        // Without this the temporary file object would delete the file itself, and its absence
        // would say nothing about the download.
        leftover.setAutoRemove(false);
        QVERIFY(leftover.open());
        // Named only when asked: an open temporary file may have no name in its folder yet.
        const QString leftoverName = leftover.fileName();
        // Closed so that the test holds no open handle on a file that the download is to delete.
        leftover.close();
        QVERIFY(QFile::exists(leftoverName));
        *_cancelled = cancelled;
        const DebugPrintCapture printed;
        QString result;
        try {
            // The token is a fresh one that the test never cancels; the cancel case works through
            // the shared flag alone.
            const hv::Block1FetchOutcome fetched =
                awaitTask(hv::fetchBlock1s(container, _db, hv::CancellationToken(), _cancelled), kLimit);
            result = fetched == hv::Block1FetchOutcome::imported ? u"imported"_s : u"noUrl"_s;
        } catch (const std::exception &error) {
            result = QString::fromUtf8(error.what());
            // An import error has to carry its cause, and its text must also be the last line
            // printed. Other exceptions are compared by text only.
            if (const auto *failure = dynamic_cast<const hv::Block1ImportError *>(&error)) {
                QVERIFY(failure->cause());
                QCOMPARE(printed.lines().last(), result);
            }
        }
        // Done before the comparisons, since a failing one returns at once and would leave the
        // roots installed for the next data row.
        hv::DownloadRoots::install({});
        QCOMPARE(result, outcome);

        using namespace hv::PreferenceKey;
        // The three keys get the same time. A key that was not written reads as an empty string,
        // which is how the table marks that case.
        for (const QStringView key : {kBlock1UpdatedAt, kTown2UpdatedAt, kTown1UpdatedAt}) {
            QCOMPARE(hv::SharedPreference::getString(key).value_or(QString()), changedAt);
        }
        // The cleanup flag goes together with the times: set when they were written, and not set
        // after an error or without a URL.
        QCOMPARE(hv::SharedPreference::getBool(kCleanupOldBlock1Id), !changedAt.isEmpty());
        QCOMPARE(rowCount(), stored);

        const QDir block1(QDir(directories->applicationSupport()).filePath(u"block1"_s));
        // True also when the import failed or was cancelled afterwards, because the archive had
        // been fetched by then.
        const bool downloaded = urls && outcome != u"noUrl"_s;
        QCOMPARE(server.requests().size(), downloaded ? 1 : 0);
        QCOMPARE(block1.exists(u"block1s.zip"_s), archiveKept);
        // The leftover disappears exactly when a download ran; the cases without one leave it
        // untouched.
        QCOMPARE(QFile::exists(leftoverName), !downloaded);
        // A completed import leaves its output folder in place but empty. The cancelled case is
        // left out, although its outcome text is the same.
        if (outcome == u"imported"_s && !cancelled) {
            QVERIFY(block1.exists(u"output"_s));
            // Hidden and system files are included so that they count as leftovers, while the "."
            // and ".." entries, which each folder has, do not.
            QCOMPARE(QDir(block1.filePath(u"output"_s))
                         .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                     true);
        }
    }
};

// Supplies a core application without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestBlock1ArchiveImport)
#include "tst_block1_archive_import.moc"
