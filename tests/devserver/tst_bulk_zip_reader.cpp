/*
 * Checks how a zip for bulk upload is read: readCsvRecords splits CSV text into records, and
 * readBulkZip picks the CSV out of the archive and keeps the other entries as files. The archives
 * are built in memory by zipBytes, so a test needs nothing on disk. A refusal is a message name in
 * the result, and an empty one means the archive was accepted. Besides plain archives, the tests
 * feed it odd entry names, size caps and a damaged checksum.
 */
#include <QTest>

#include "../support/bulk_zip_files.h"
#include "bulk_zip_reader.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

using Entries = QList<test::ZipEntry>;
using test::zipBytes;

// The header ends in its own line break, so rows are appended directly, and alone it is a CSV with
// no data. It must stay above twoRows, which is initialised from it.
const QByteArray header = "拠点名,GPS番号\r\n";
const QByteArray twoRows = header + "八王子市消防署,A1\r\n八王子市消防署,A2";

} // namespace

class BulkZipReaderTest final : public QObject
{
    Q_OBJECT

private slots:
    void csvRecords_data();
    void csvRecords();
    void refusals_data();
    void refusals();
    void readsTheCsvAndFiles();
    void badCrcIsRefused();
};

void BulkZipReaderTest::csvRecords_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QStringList>>("records");

    // The literal is split after the BOM because a hex escape takes in all hex digits that follow,
    // and "a" is one.
    QTest::newRow("bom, crlf") << QByteArray("\xEF\xBB\xBF"
                                             "a,b\r\nc,d")
                               << QList<QStringList>{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
    QTest::newRow("no bom, lf, trailing break")
        << QByteArray("a,b\nc,\n") << QList<QStringList>{{u"a"_s, u"b"_s}, {u"c"_s, QString()}};
    // Inside quotes a comma and a line break belong to the cell, and a doubled quote stands for
    // one.
    QTest::newRow("quoted cells") << QByteArray("\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\"\r\nz")
                                  << QList<QStringList>{{u"a,b"_s, u"say \"hi\""_s, u"x\r\ny"_s}, {u"z"_s}};
    QTest::newRow("empty cells") << QByteArray(",,") << QList<QStringList>{{QString(), QString(), QString()}};
}

void BulkZipReaderTest::csvRecords()
{
    QFETCH(QByteArray, text);
    QTEST(readCsvRecords(text), "records");
}

void BulkZipReaderTest::refusals_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("no zip") << QByteArray("PK not really") << u"UploadFileFormatIsError"_s;
    QTest::newRow("lower case") << zipBytes({{u"rp.csv"_s, twoRows}}) << u"NoRpCsv"_s;
    // Both names end in RP.csv, so both count, whatever folder or prefix comes before.
    QTest::newRow("two") << zipBytes({{u"data/pointsRP.csv"_s, twoRows}, {u"RP.csv"_s, twoRows}})
                         << u"ThereAreMultipleRpCsvs"_s;
    QTest::newRow("header alone") << zipBytes({{u"RP.csv"_s, header}}) << u"NoDataInCsv"_s;
    QTest::newRow("folder") << zipBytes({{u"xRP.csv/"_s, {}}}) << u"NoRpCsv"_s;
    QTest::newRow("parent steps") << zipBytes({{u"../../evil RP.csv"_s, twoRows}}) << u"NoRpCsv"_s;
    QTest::newRow("absolute") << zipBytes({{u"/abs/RP.csv"_s, twoRows}}) << u"NoRpCsv"_s;
    QTest::newRow("drive") << zipBytes({{u"C:\\x\\RP.csv"_s, twoRows}}) << u"NoRpCsv"_s;
    // Entries passed over do not count as a second CSV, so the one at the root is read and the
    // refusal stays empty.
    QTest::newRow("skipped beside a good one")
        << zipBytes({{u"../RP.csv"_s, twoRows}, {u"xRP.csv/"_s, {}}, {u"RP.csv"_s, twoRows}}) << QString();
}

void BulkZipReaderTest::refusals()
{
    QFETCH(QByteArray, zip);
    QVERIFY(!zip.isEmpty());
    QTEST(readBulkZip(zip).refusal, "refusal");
}

void BulkZipReaderTest::readsTheCsvAndFiles()
{
    // Of the four entries the CSV goes to the records, header included, which gives 3 records and
    // 3 files. An exact path wins over a shared last component, so "b.jpg" is not confused with
    // "x/b.jpg".
    const QByteArray zip =
        zipBytes({{u"docs/a.pdf"_s, "%PDF-a"}, {u"RP.csv"_s, twoRows}, {u"b.jpg"_s, "jpeg"}, {u"x/b.jpg"_s, "other"}});
    const BulkZipContent content = readBulkZip(zip);
    QCOMPARE(content.refusal, QString());
    QCOMPARE(content.records.size(), 3);
    QCOMPARE(content.records.at(2), (QStringList{u"八王子市消防署"_s, u"A2"_s}));
    QCOMPARE(content.files.size(), 3);
    QCOMPARE(*content.findFile(u"docs/a.pdf"_s), QByteArray("%PDF-a"));
    QCOMPARE(*content.findFile(u"a.pdf"_s), QByteArray("%PDF-a"));
    QCOMPARE(*content.findFile(u"b.jpg"_s), QByteArray("jpeg"));
    // Two entries share the last component "c": neither is meant.
    QCOMPARE(readBulkZip(zipBytes({{u"RP.csv"_s, twoRows}, {u"1/c"_s, "1"}, {u"2/c"_s, "2"}})).findFile(u"c"_s),
             nullptr);

    // The caps count inflated bytes.
    QCOMPARE(readBulkZip(zip, {.maxFileBytes = 8}).refusal, u"UploadFileFormatIsError"_s);
    // The CSV's header alone takes 21 bytes in UTF-8, one over this cap.
    QCOMPARE(readBulkZip(zip, {.maxTotalBytes = 20}).refusal, u"UploadFileFormatIsError"_s);
    QCOMPARE(readBulkZip(zip, {.maxEntries = 3}).refusal, u"UploadFileFormatIsError"_s);
}

void BulkZipReaderTest::badCrcIsRefused()
{
    QByteArray zip = zipBytes({{u"RP.csv"_s, twoRows}});
    const qsizetype at = zip.indexOf("A2");
    QVERIFY(at > 0);
    // A2 becomes A3 in place: the length stays the same, so only the checksum can tell. The search
    // above works only while the CSV lies uncompressed in the archive.
    zip[at + 1] = '3';
    QCOMPARE(readBulkZip(zip).refusal, u"UploadFileFormatIsError"_s);
}

} // namespace hv::dev

QTEST_GUILESS_MAIN(hv::dev::BulkZipReaderTest)
#include "tst_bulk_zip_reader.moc"
