/*
 * Tests BulkRegistrationZip, which takes one CSV out of an uploaded archive, against archives
 * built on the spot. A fresh temporary root holds the archive and, deeper down, the folder to
 * extract to. writeZip makes the archive, some tests then alter its bytes or tighten the limits,
 * and extractCsv must either return the path of the one file it wrote or return nothing and leave
 * the folder empty. The rule for file names is also tested alone, through csvFileName.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <quazip/quacrc32.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "common/util/path_component.h"
#include "model/local_db/bulk_registration_zip.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

struct Entry {
    // The path inside the archive; one that ends in a slash stands for a folder.
    QString name;
    QByteArray body;
    bool encrypted = false;
};

// Entries stored uncompressed, so that a test can find and change their bytes in the archive.
bool writeZip(const QString &path, const QList<Entry> &entries)
{
    QuaZip zip(path);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdCreate)) {
        return false;
    }
    for (const Entry &entry : entries) {
        QuaZipFile file(&zip);
        QuaCrc32 crc;
        // Encryption needs the CRC when the entry is opened, so it is worked out before any byte
        // is written.
        const quint32 sum = crc.calculate(entry.body);
        // Method 0 stores the bytes as they are; a null password leaves the entry plain.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.name), entry.encrypted ? "secret" : nullptr, sum, 0,
                       0)) {
            return false;
        }
        file.write(entry.body);
        // An archive takes one entry at a time, so this one has to end before the next begins.
        file.close();
    }
    // Closing writes the central directory, without which the file cannot be read as an archive.
    zip.close();
    return true;
}

// Moves the sizes that the entry called `name` declares, in its local header and in the central directory.
void moveDeclaredSizes(QByteArray &bytes, const QByteArray &name, int compressedBy, int uncompressedBy)
{
    // Offsets count from the signature. The name follows the fixed part of the header: 30 bytes in
    // a local header, 46 in a central directory record.
    struct Header {
        const char *signature;
        qsizetype nameOffset, compressedOffset, uncompressedOffset;
    };
    // Local headers come before the central directory, so the search goes on behind the first hit
    // to reach the second. The name must therefore not occur earlier in a body or in another
    // entry's name.
    qsizetype from = 0;
    for (const Header &header : {Header{"PK\x03\x04", 30, 18, 22}, Header{"PK\x01\x02", 46, 20, 24}}) {
        const qsizetype nameAt = bytes.indexOf(name, from);
        const qsizetype start = nameAt - header.nameOffset;
        // The order matters: a missing name gives -1, and the first half then keeps sliced() from
        // running with a negative start.
        QVERIFY(nameAt >= 0 && bytes.sliced(start, 4) == header.signature);
        const auto move = [&bytes, start](qsizetype offset, int by) {
            char *field = bytes.data() + start + offset;
            // A negative step works by unsigned wrap-around: a size of 30 moved by -2 becomes 28.
            qToLittleEndian<quint32>(qFromLittleEndian<quint32>(field) + by, field);
        };
        move(header.compressedOffset, compressedBy);
        move(header.uncompressedOffset, uncompressedBy);
        from = nameAt + name.size();
    }
}

// Hidden files count too, so a stray dot file would be noticed; directories are not listed.
// Sorting makes the result comparable, as the iterator promises no order.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// 30 bytes in UTF-8, the number on which the cap and the size cases turn. "A1" gives a test a spot
// to change.
const QByteArray csv = "拠点名,GPS番号\r\n本部,A1";

} // namespace

class BulkRegistrationZipTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void entries_data();
    void entries();
    void damagedEntriesGiveNothing_data();
    void damagedEntriesGiveNothing();
    void anEntryUnlikeItsHeaderGivesNothing_data();
    void anEntryUnlikeItsHeaderGivesNothing();
    void longNamesKeepTheSuffix_data();
    void longNamesKeepTheSuffix();

private:
    // Replacing this in init() deletes the previous directory with everything in it.
    std::unique_ptr<QTemporaryDir> _root;
    QString _zip;
    QString _folder;
};

void BulkRegistrationZipTest::init()
{
    _root = std::make_unique<QTemporaryDir>();
    QVERIFY(_root->isValid());
    // The private folder sits two levels below the root, so that a climbing name would land inside the root.
    _folder = _root->filePath(u"a/b/private"_s);
    QVERIFY(QDir().mkpath(_folder));
    // The archive lies outside _folder, so a listing of _folder shows extracted files only.
    _zip = _root->filePath(u"upload.zip"_s);
}

void BulkRegistrationZipTest::entries_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    // The bare name of the file expected in the folder; empty when nothing may be extracted.
    QTest::addColumn<QString>("written");

    // Both entries qualify, and the different body of the second would give away a wrong choice.
    QTest::newRow("first of two") << QList<Entry>{{u"data/pointsRP.csv"_s, csv}, {u"RP.csv"_s, "other"}}
                                  << u"pointsRP.csv"_s;
    // The suffix is matched by case: "rp.csv" does not count as "RP.csv".
    QTest::newRow("lower case only") << QList<Entry>{{u"rp.csv"_s, csv}} << QString();
    QTest::newRow("folder skipped") << QList<Entry>{{u"xRP.csv/"_s, {}}, {u"RP.csv"_s, csv}} << u"RP.csv"_s;
    QTest::newRow("parent steps") << QList<Entry>{{u"../../evil RP.csv"_s, csv}} << u"evil RP.csv"_s;
    QTest::newRow("absolute") << QList<Entry>{{u"/abs/RP.csv"_s, csv}} << u"RP.csv"_s;
    // Backslashes separate folders as well, so "C:" and "x" both fall away.
    QTest::newRow("drive") << QList<Entry>{{u"C:\\x\\RP.csv"_s, csv}} << u"RP.csv"_s;
    QTest::newRow("unsafe characters") << QList<Entry>{{u"a/b:c?RP.csv"_s, csv}} << u"b_c_RP.csv"_s;
    QTest::newRow("japanese name") << QList<Entry>{{u"東京/多摩RP.csv"_s, csv}} << u"多摩RP.csv"_s;
    // An encrypted match does not end the search; the next plain one is taken.
    QTest::newRow("encrypted skipped") << QList<Entry>{{u"RP.csv"_s, csv, true}, {u"xRP.csv"_s, csv}} << u"xRP.csv"_s;
}

void BulkRegistrationZipTest::entries()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, written);
    QVERIFY(writeZip(_zip, entries));
    const std::optional<QString> path = BulkRegistrationZip::extractCsv(_zip, _folder);
    if (written.isEmpty()) {
        QCOMPARE(path, std::nullopt);
        QCOMPARE(filesBelow(_folder), QStringList{});
        return;
    }
    QVERIFY(path);
    QCOMPARE(*path, QDir(_folder).filePath(written));
    QFile file(*path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), csv);
    // Nothing anywhere else.
    QCOMPARE(filesBelow(_root->path()), (QStringList{u"a/b/private/"_s + written, u"upload.zip"_s}));
}

void BulkRegistrationZipTest::damagedEntriesGiveNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("over the cap") << u"cap"_s;
    QTest::newRow("too many entries") << u"entries"_s;
    QTest::newRow("no zip") << u"no zip"_s;
}

void BulkRegistrationZipTest::damagedEntriesGiveNothing()
{
    QFETCH(QString, damage);
    // The CSV comes second, so that a limit of one entry falls short of it.
    QVERIFY(writeZip(_zip, {{u"a.pdf"_s, "%PDF"}, {u"RP.csv"_s, csv}}));
    BulkRegistrationZipLimits limits;
    QFile file(_zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == u"cap") {
        // A cap of 29 for a body of 30 bytes. In this row and the next the archive itself goes
        // back unchanged.
        limits.maxCsvBytes = csv.size() - 1;
    } else if (damage == u"entries") {
        limits.maxEntries = 1;
    } else {
        bytes = "not a zip";
    }
    // Emptied first, since the shorter replacement would otherwise leave the old tail behind it.
    QVERIFY(file.resize(0));
    file.write(bytes);
    file.close();
    QCOMPARE(BulkRegistrationZip::extractCsv(_zip, _folder, limits), std::nullopt);
    QCOMPARE(filesBelow(_folder), QStringList{});

    // The same archive undamaged, with the cap at the CSV's size exactly.
    QVERIFY(writeZip(_zip, {{u"a.pdf"_s, "%PDF"}, {u"RP.csv"_s, csv}}));
    // With the 29 refused above, this shows that the cap is inclusive: 30 bytes under a cap of 30
    // pass.
    QVERIFY(BulkRegistrationZip::extractCsv(_zip, _folder, {.maxCsvBytes = csv.size()}));
}

// An entry whose bytes are not the ones its header declares, in size or in CRC, leaves nothing: the archive reader
// checks the CRC only when the declared size was read in full.
void BulkRegistrationZipTest::anEntryUnlikeItsHeaderGivesNothing_data()
{
    QTest::addColumn<int>("compressedBy");
    QTest::addColumn<int>("uncompressedBy");
    QTest::addColumn<bool>("changedByte");
    // The header declares 31 bytes and the entry holds 30, so the CRC alone cannot expose it.
    QTest::newRow("declared size one byte over") << 0 << 1 << false;
    // 28 stored bytes are declared for a body of 30.
    QTest::newRow("stored entry cut short") << -2 << 0 << false;
    QTest::newRow("changed byte, declared size one byte over") << 0 << 1 << true;
    // The sizes agree here, which leaves the CRC as the only sign of the change.
    QTest::newRow("changed byte under a good size") << 0 << 0 << true;
}

void BulkRegistrationZipTest::anEntryUnlikeItsHeaderGivesNothing()
{
    QFETCH(int, compressedBy);
    QFETCH(int, uncompressedBy);
    QFETCH(bool, changedByte);
    QVERIFY(writeZip(_zip, {{u"a.pdf"_s, "%PDF"}, {u"RP.csv"_s, csv}}));
    QFile file(_zip);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    moveDeclaredSizes(bytes, "RP.csv", compressedBy, uncompressedBy);
    if (changedByte) {
        // "A1" becomes "A2": the length stays the same while the CRC in the headers still belongs
        // to the old body.
        bytes[bytes.indexOf("A1") + 1] = '2';
    }
    QVERIFY(file.resize(0));
    file.write(bytes);
    file.close();
    QCOMPARE(BulkRegistrationZip::extractCsv(_zip, _folder), std::nullopt);
    QCOMPARE(filesBelow(_folder), QStringList{});
}

// A long name keeps the suffix and as much of its stem, in whole characters, as fits beside it.
void BulkRegistrationZipTest::longNamesKeepTheSuffix_data()
{
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("expected");
    const QString emoji = u"😀"_s;
    QTest::newRow("short") << u"RP.csv"_s << u"RP.csv"_s;
    // Each "あ" takes 3 bytes: 64 of them and the 6 of the suffix make 198, and one more would make
    // 201.
    QTest::newRow("japanese") << u"dir/"_s + QString(150, u'あ') + u"RP.csv"_s << QString(64, u'あ') + u"RP.csv"_s;
    // Each emoji takes 4 bytes and two UTF-16 units: 48 of them and the suffix make 198 bytes. A
    // cut between the two units would leave half a character.
    QTest::newRow("surrogate pairs") << emoji.repeated(100) + u"RP.csv"_s << emoji.repeated(48) + u"RP.csv"_s;
    // The longest name an archive can hold.
    QTest::newRow("65,006 bytes") << QString(65'000, u'x') + u"RP.csv"_s << QString(194, u'x') + u"RP.csv"_s;
}

void BulkRegistrationZipTest::longNamesKeepTheSuffix()
{
    QFETCH(QString, entryName);
    QFETCH(QString, expected);
    const QString name = BulkRegistrationZip::csvFileName(entryName);
    QCOMPARE(name, expected);
    // The limit counts UTF-8 bytes, not characters.
    QVERIFY(name.toUtf8().size() <= kMaxPathComponentBytes);
}

} // namespace hv

QTEST_GUILESS_MAIN(hv::BulkRegistrationZipTest)
#include "tst_bulk_registration_zip.moc"
