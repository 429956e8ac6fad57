/*
 * Writes rendezvous points to CSV files through generateCsv and compares the files byte for byte.
 * Each test builds a ProviderContainer from a fake clock, which fixes the file name, and an
 * ExportFolders override, which decides where the downloads folder is or that there is none. Two
 * forms are covered: the export with chosen columns and the form for input with a fixed set of
 * columns. init() gives each test and each data row a new empty root, so directory listings show
 * just what that run wrote.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "../../support/fake_clock.h"
#include "model/entity/rendezvous_point.h"
#include "model/repository/rendezvous_point_csv_export.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// A downloads folder below a temporary one that does not exist yet, or none at all.
class ExportFolders final : public Directories
{
public:
    // An empty path stands for a system without a downloads folder; downloads() then throws.
    explicit ExportFolders(QString downloads) : _downloads(std::move(downloads)) {}
    // The other folders throw, so an export that asked for one of them would fail its test.
    QString applicationSupport() const override { throw DirectoryError("none"); }
    QString documents() const override { throw DirectoryError("none"); }
    QString downloads() const override
    {
        if (_downloads.isEmpty()) {
            throw DirectoryError("no downloads folder");
        }
        return _downloads;
    }
    QString temporary() const override { throw DirectoryError("none"); }

private:
    QString _downloads;
};

const QByteArray bom = "\xEF\xBB\xBF";

// Gives empty bytes when the file cannot be opened. Since the expected contents all start with the
// byte order mark, a missing file cannot pass as a match.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first name holds a line break and the second starts with an equals sign, the two cases where
// the forms differ in quoting. The second point has no GPS number, which gives an empty cell.
QList<std::shared_ptr<RendezvousPoint>> twoPoints()
{
    auto first = std::make_shared<RendezvousPoint>();
    first->rendezvousPointName = u"第一\r\n二行目"_s;
    first->gpsNumber = u"A1"_s;
    auto second = std::make_shared<RendezvousPoint>();
    second->rendezvousPointName = u"=第二"_s;
    return {first, second};
}

} // namespace

class RendezvousPointCsvExportTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesTheFile_data();
    void writesTheFile();
    void manyRowsKeepTheirOrder();
    void failuresWriteNothing();

private:
    std::unique_ptr<QTemporaryDir> _root;
    QString _downloads;
};

void RendezvousPointCsvExportTest::init()
{
    // Assigning the new folder deletes the previous one with its contents.
    _root = std::make_unique<QTemporaryDir>();
    QVERIFY(_root->isValid());
    // Missing until the first export creates it.
    _downloads = _root->filePath(u"home/Downloads"_s);
}

void RendezvousPointCsvExportTest::writesTheFile_data()
{
    QTest::addColumn<bool>("withPoints");
    QTest::addColumn<QList<ExportCSVKey>>("keys");
    QTest::addColumn<bool>("forInput");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray allTitles = generateTitle(allExportCsvKeys()).join(u',').toUtf8();
    const QByteArray inputTitles = generateTitleForInput().join(u',').toUtf8();
    // 36 commas make 37 columns. The input rows below are written by hand to that count: 5 commas
    // up to the 0 and 31 after it.
    QCOMPARE(inputTitles.count(','), 36);

    QTest::newRow("no points, export") << false << allExportCsvKeys() << false << bom + allTitles;
    QTest::newRow("no points, input") << false << allExportCsvKeys() << true << bom + inputTitles;
    // Without keys the title line and both rows are empty, which leaves just the two separators:
    // lines are joined by CRLF and the last one has none.
    QTest::newRow("no keys, two points") << true << QList<ExportCSVKey>{} << false << bom + "\r\n\r\n";
    // The export quotes each cell, follows the order of the keys and puts an apostrophe before the
    // leading equals sign, so that a spreadsheet takes the cell as text.
    QTest::newRow("two points, export")
        << true << QList<ExportCSVKey>{ExportCSVKey::gpsNumber, ExportCSVKey::rendezvousPointName} << false
        << bom + u"\"GPS番号\",\"RP名称\"\r\n\"A1\",\"第一\r\n二行目\"\r\n\"\",\"'=第二\""_s.toUtf8();
    // The input form ignores the empty key list, quotes the cell with the line break but not the
    // plain ones, and leaves the equals sign as it is.
    QTest::newRow("two points, input") << true << QList<ExportCSVKey>{} << true
                                       << bom + inputTitles + u"\r\n,A1,,\"第一\r\n二行目\",,0"_s.toUtf8() +
                                              QByteArray(31, ',') + "\r\n,,,=第二,,0" + QByteArray(31, ',');
}

void RendezvousPointCsvExportTest::writesTheFile()
{
    QFETCH(bool, withPoints);
    QFETCH(QList<ExportCSVKey>, keys);
    QFETCH(bool, forInput);
    QFETCH(QByteArray, expected);

    // Local time, whatever the zone the test runs in.
    test::FakeClock clock(QDateTime(QDate(2024, 3, 31), QTime(23, 30, 5)));
    ProviderContainer container(clock, {directoriesProvider.overrideWithValue(std::shared_ptr<const Directories>(
                                           std::make_shared<ExportFolders>(_downloads)))});
    const QString path = generateCsv(container, withPoints ? twoPoints() : QList<std::shared_ptr<RendezvousPoint>>{},
                                     keys, nullptr, forInput);
    QCOMPARE(path, QDir(_downloads).filePath(u"RP_export_20240331233005.csv"_s));
    QCOMPARE(fileBytes(path), expected);
    // No second file may remain beside the export.
    QCOMPARE(QDir(_downloads).entryList(QDir::Files), QStringList{u"RP_export_20240331233005.csv"_s});

    // A second export in the same second replaces the first.
    generateCsv(container, {}, {}, nullptr, false);
    // Without points and keys the content is the byte order mark alone, so a leftover tail of the
    // longer first file would show.
    QCOMPARE(fileBytes(path), bom);
}

// The rows are formatted in blocks on several threads and written in chunks: more rows than a block and a
// chunk hold must still reach the file whole and in the list's order.
void RendezvousPointCsvExportTest::manyRowsKeepTheirOrder()
{
    QList<std::shared_ptr<RendezvousPoint>> points;
    for (int i = 0; i < 20000; ++i) {
        auto point = std::make_shared<RendezvousPoint>();
        point->gpsNumber = u"G"_s + QString::number(i);
        // Row lengths vary so that blocks differ in size: row 8 repeats the text 8 times, row 40
        // has none, and each seventh row holds a line break and quotes.
        point->remarks = i % 7 ? u"備考"_s.repeated(i % 40) : u"改行\r\nと\"引用\""_s;
        points.append(point);
    }
    const QList<ExportCSVKey> keys{ExportCSVKey::gpsNumber, ExportCSVKey::remarks};
    test::FakeClock clock(QDateTime(QDate(2024, 3, 31), QTime(23, 30, 5)));
    ProviderContainer container(clock, {directoriesProvider.overrideWithValue(std::shared_ptr<const Directories>(
                                           std::make_shared<ExportFolders>(_downloads)))});
    for (const bool forInput : {false, true}) {
        // The expected bytes come from the same title and row functions, called one row after
        // another. The comparison therefore tests the order and the joining, not the format of a
        // cell.
        QByteArray expected = bom + (forInput ? generateTitleForInput() : generateTitle(keys)).join(u',').toUtf8();
        for (const auto &point : points) {
            const QStringList cells = forInput ? csvRowStringsForInput(*point) : csvRowStrings(*point, keys, nullptr);
            expected += "\r\n" + cells.join(u',').toUtf8();
        }
        QVERIFY(fileBytes(generateCsv(container, points, keys, nullptr, forInput)) == expected);
    }
}

void RendezvousPointCsvExportTest::failuresWriteNothing()
{
    test::FakeClock clock(QDateTime(QDate(2024, 3, 31), QTime(23, 30, 5)));
    {
        ProviderContainer container(clock, {directoriesProvider.overrideWithValue(std::shared_ptr<const Directories>(
                                               std::make_shared<ExportFolders>(QString())))});
        // The error of the folder lookup reaches the caller as it is, not as a CsvExportError.
        QVERIFY_THROWS_EXCEPTION(DirectoryError, generateCsv(container, twoPoints(), {}, nullptr, true));
    }
    // The file's name taken by a folder: the save cannot replace it.
    QVERIFY(QDir().mkpath(QDir(_downloads).filePath(u"RP_export_20240331233005.csv"_s)));
    ProviderContainer container(clock, {directoriesProvider.overrideWithValue(std::shared_ptr<const Directories>(
                                           std::make_shared<ExportFolders>(_downloads)))});
    QVERIFY_THROWS_EXCEPTION(CsvExportError, generateCsv(container, twoPoints(), {}, nullptr, true));
    // Hidden files are listed too, so a temporary file left by the failed save would be found. The
    // folder that blocks the name is not listed, as only files are asked for.
    QCOMPARE(QDir(_downloads).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

} // namespace hv

// Stands outside the namespace because the macro defines main().
QTEST_GUILESS_MAIN(hv::RendezvousPointCsvExportTest)
#include "tst_rendezvous_point_csv_export.moc"
