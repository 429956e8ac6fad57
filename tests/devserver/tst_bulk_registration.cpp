// The development server's bulk registration through the program's repository, in process: the refusals of
// the archive and of its rows, a valid archive registering its points with their files, and the round trip of
// an input-layout export registered again.
#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>

#include "bulk_registration.h"
#include "bulk_zip_reader.h"
#include "dev_server.h"
#include "model/api/app_dio.h"
#include "model/api/upload_error.h"
#include "model/entity/rendezvous_point_csv.h"
#include "model/repository/rendezvous_point_csv_export.h"
#include "model/repository/rendezvous_point_repository.h"
#include "platform/http/server_origins.h"
#include "state/app_directory_provider.h"
#include "support/await_task.h"
#include "support/bulk_zip_files.h"
#include "support/fake_clock.h"
#include "support/temporary_directories.h"
#include "support/zip_fixture.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using dev::bulkCsvTitles;

namespace {

constexpr std::chrono::milliseconds kLimit = 60s;
// Handed to the server as its upload limit in init(), and reused as the size of the filler entry
// that pushes an archive over it.
constexpr qint64 kUploadLimit = 64 * 1024;
const QByteArray kPdf = "%PDF-1.4 bulk";
// The space after \xE0 is needed: a hex escape takes every hex digit that follows, so the b of
// "bulk" would otherwise become part of it.
const QByteArray kJpeg = "\xFF\xD8\xFF\xE0 bulk";

// Blocks the test until the task ends or kLimit runs out, so the test slots can stay ordinary
// functions.
template <class T>
T run(QCoro::Task<T> task)
{
    return awaitTask(std::move(task), kLimit);
}

using Entries = QList<ZipEntry>;

// A row every check passes.
QStringList goodRow(const QString &gps)
{
    // The position in this list is the column index that the tests below change: 1 is the GPS
    // number, 13 to 15 the latitude, 16 to 18 the longitude and 20 the elevation. The remark in
    // column 22 holds a comma and quotes on purpose, so every archive also exercises CSV quoting.
    QStringList row{u"八王子市消防署"_s,
                    gps,
                    u"P-1"_s,
                    u"一括広場"_s,
                    u"いっかつひろば"_s,
                    u"3"_s,
                    u"八王子市消防本部"_s,
                    u"一括"_s,
                    u"八王子市"_s,
                    u"042-000-0000"_s,
                    u"東京都"_s,
                    u"八王子市"_s,
                    u"本町1丁目"_s,
                    u"35"_s,
                    u"40"_s,
                    u"12"_s,
                    u"139"_s,
                    u"19"_s,
                    u"30"_s,
                    u"土"_s,
                    u"120"_s,
                    u"注意"_s,
                    u"備考, \"引用\""_s,
                    u"医療機関RP"_s,
                    u"有効"_s,
                    u"N"_s,
                    u"2024/04/01"_s};
    // The 27 values above fill columns 0 to 26. The ten left empty, 27 to 36, are the file name
    // columns, and the row needs all 37 to pass the column count check.
    while (row.size() < 37) {
        row << QString();
    }
    return row;
}

// Takes its arguments by value because a coroutine keeps its own copies across the suspension. The
// reply is declared after the manager and so is destroyed before it. A failed request gives an
// empty array, which no expected file content equals.
QCoro::Task<QByteArray> download(QUrl url, QByteArray token)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer " + token);
    const std::unique_ptr<QNetworkReply> reply(co_await manager.get(request));
    co_return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(hv::UploadErrorType)

class TestBulkRegistration final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<dev::DevServer> _server;
    std::unique_ptr<ProviderContainer> _container;
    std::shared_ptr<TemporaryDirectories> _directories;
    FakeClock _clock;
    // Issued by the server for the user demo-data in init(). Both the session and the direct
    // downloads use it, and the upload steps compare the user id they are given with its owner.
    QString _token;

    // Reads from the current container, so it works only between init() and cleanup().
    std::shared_ptr<RendezvousPointRepository> repository()
    {
        return _container->read(rendezvousPointRepositoryProvider);
    }
    QString folder() const { return _directories->root(); }
    // Runs the first upload step on an archive of these entries and returns its refusal. An
    // archive that is accepted by mistake comes back as otherError, a type no data row expects, so
    // the comparison in the caller fails.
    UploadError firstStepRefusal(const Entries &entries)
    {
        const QString zip = writeZip(folder() + u"/refused.zip"_s, entries);
        const auto result = run(repository()->fileBulkUpload(zip, u"demo-data"_s));
        if (result.isSuccess()) {
            return UploadError(UploadErrorType::otherError);
        }
        return UploadError(*result.exception());
    }

private slots:
    // Runs before each test and each data row, so every case starts with a fresh server of 30
    // points and nothing registered by an earlier one.
    void init()
    {
        _server = std::make_unique<dev::DevServer>();
        QVERIFY(_server->start(
            {.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 30, .bulkUploadLimit = kUploadLimit}));
        // Port 0 lets the system choose, so the origins are known only after start(). They have to
        // be set before a request goes out.
        ServerOrigins::use(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        _token = QString::fromLatin1(_server->issueToken(u"demo-data"_s));
        // The token is captured by value, so the session does not reach back into this object. The
        // second callback is a coroutine that finishes at once and leaves the token as it is.
        SessionAccess session{[token = _token] { return std::make_shared<const Auth>(Auth{.accessToken = token}); },
                              []() -> QCoro::Task<void> { co_return; }};
        _directories = std::make_shared<TemporaryDirectories>();
        _container = std::make_unique<ProviderContainer>(
            _clock, std::vector{dioProvider.overrideWithValue(AppDio::create(std::move(session))),
                                directoriesProvider.overrideWithValue(
                                    std::static_pointer_cast<const Directories>(_directories))});
    }
    // The container goes first, while the server and directories its providers use still exist.
    // Clearing the origins keeps the address of a stopped server from reaching the next test.
    void cleanup()
    {
        _container.reset();
        _server.reset();
        _directories.reset();
        ServerOrigins::use({}, {});
    }

    // Each refusal of the first step with its code; a DataError lists each faulty line with its columns.
    void refusesTheArchive_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<UploadErrorType>("type");
        QTest::addColumn<QStringList>("rows");
        const QList<QStringList> header{bulkCsvTitles()};
        const auto csv = [&header](const QList<QStringList> &rows) { return csvOf(header + rows); };
        // The array starts uninitialised, so each byte is computed to make the content the same in
        // every run: 0, 138, 25 and so on.
        QByteArray noise(kUploadLimit, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i) {
            noise[i] = static_cast<char>((i * 7919) % 251);
        }
        // The empty entry list is a marker: refusesTheArchive() then writes plain text in place of
        // an archive.
        QTest::newRow("no zip") << Entries{} << UploadErrorType::uploadFileFormatIsError << QStringList{};
        QTest::newRow("over the limit") << Entries{{u"RP.csv"_s, csv({goodRow(u"B1"_s)})}, {u"x.pdf"_s, noise}}
                                        << UploadErrorType::uploadFileTooLarge << QStringList{};
        QTest::newRow("none") << Entries{{u"points.csv"_s, csv({goodRow(u"B1"_s)})}} << UploadErrorType::noRpCsv
                              << QStringList{};
        // Both names count as the CSV: the folder is ignored and a name merely ending in RP.csv
        // matches, while points.csv above does not.
        QTest::newRow("two") << Entries{{u"a/RP.csv"_s, csv({goodRow(u"B1"_s)})}, {u"bRP.csv"_s, csv({})}}
                             << UploadErrorType::thereAreMultipleRpCsvs << QStringList{};
        QTest::newRow("header only") << Entries{{u"RP.csv"_s, csv({})}} << UploadErrorType::noDataInCsv
                                     << QStringList{};

        QStringList wrongTitle = bulkCsvTitles();
        wrongTitle[20] = u"標高（ft）"_s;
        QTest::newRow("header") << Entries{{u"RP.csv"_s, csvOf({wrongTitle, goodRow(u"B1"_s)})}}
                                << UploadErrorType::dataError << QStringList{u"1行目 標高"_s};

        // One fault a line from line 3 on; line 2 is good.
        const std::pair<QList<std::pair<int, QString>>, QString> faults[] = {
            {{{0, u"本部"_s}}, u"拠点名"_s},
            {{{1, u"GPS12345678X"_s}, {3, u" "_s}}, u"GPS番号, RP名称"_s},
            {{{1, u"ＧＰＳ１"_s}}, u"GPS番号"_s},
            {{{1, u"B1"_s}}, u"GPS番号"_s},        // twice in the file
            {{{1, u"GPS000001"_s}}, u"GPS番号"_s}, // in the store
            {{{10, u"北海道"_s}}, u"所在地（都道府県）"_s},
            {{{11, u"札幌市"_s}}, u"所在地（市区町村）"_s},
            {{{13, u"19"_s}, {17, u"60"_s}, {18, u"60"_s}}, u"緯度（度）, 経度（分）, 経度（秒）"_s},
            {{{5, u"11"_s}, {23, u"RP"_s}, {24, u"停止"_s}, {25, u"y"_s}, {26, u"2024/13/01"_s}},
             u"吹き出しの背景色, RP種別, ステータス, ADIZ, 登録日"_s},
            {{{20, u"1.5"_s}}, u"標高"_s},
            {{{27, u"photo.jpg"_s}, {31, u"doc.pdf"_s}}, u"参考情報（PDF）1, 周辺写真（画像）1"_s},
            {{{28, u"missing.pdf"_s}}, u"参考情報（PDF）2"_s},
        };
        QList<QStringList> rows{goodRow(u"B1"_s)};
        QStringList texts;
        for (const auto &[changes, columns] : faults) {
            // The row count makes each GPS number unique (C1, C2 and so on), so a line shows no
            // fault besides those put into it.
            QStringList row = goodRow(u"C%1"_s.arg(rows.size()));
            for (const auto &[column, value] : changes) {
                row[column] = value;
            }
            rows << row;
            texts << u"%1行目 %2"_s.arg(rows.size() + 1).arg(columns);
        }
        // With 36 cells instead of 37 the line, number 15, is reported for its column count and
        // not for a particular column.
        QStringList shortRow = goodRow(u"D1"_s);
        shortRow.removeLast();
        rows << shortRow;
        texts << u"%1行目 列数"_s.arg(rows.size() + 1);
        // The archive holds photo.jpg under exactly the name that column 27 gives, so that refusal
        // comes from an image standing in a PDF column. The name missing.pdf has no entry at all.
        QTest::newRow("rows") << Entries{{u"RP.csv"_s, csv(rows)}, {u"docs/doc.pdf"_s, kPdf}, {u"photo.jpg"_s, kJpeg}}
                              << UploadErrorType::dataError << texts;
    }
    void refusesTheArchive()
    {
        QFETCH(Entries, entries);
        QFETCH(UploadErrorType, type);
        QFETCH(QStringList, rows);
        UploadError error;
        if (entries.isEmpty()) {
            QFile notZip(folder() + u"/refused.zip"_s);
            QVERIFY(notZip.open(QIODevice::WriteOnly) && notZip.write("no zip at all") > 0);
            notZip.close();
            const auto result = run(repository()->fileBulkUpload(notZip.fileName(), u"demo-data"_s));
            QVERIFY(result.isFailure());
            error = UploadError(*result.exception());
        } else {
            error = firstStepRefusal(entries);
        }
        QCOMPARE(error.type, type);
        QCOMPARE(error.messages, rows);
        // The amount counts faulty lines, not columns: the line with five bad columns adds one,
        // and the "rows" case gives 13. Refusals other than a data error carry no messages and an
        // amount of zero.
        QCOMPARE(error.amountOfErrors, rows.size());
    }

    // Another user's id is refused by both steps; the second refuses a row without its file entry.
    void refusesAnotherUserAndAMissingFileEntry()
    {
        const QByteArray csv = csvOf({bulkCsvTitles(), goodRow(u"B1"_s), goodRow(u"B2"_s)});
        const QString zip = writeZip(folder() + u"/points.zip"_s, {{u"RP.csv"_s, csv}});
        // The session's token belongs to demo-data, so naming demo-cs is a mismatch, answered with
        // status 400 although the archive itself is valid.
        const auto other = run(repository()->fileBulkUpload(zip, u"demo-cs"_s));
        QVERIFY(other.isFailure());
        QCOMPARE(other.exception()->statusCode(), 400);
        // The second step takes the bare CSV file, not the archive.
        QFile file(folder() + u"/RP.csv"_s);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size());
        file.close();
        const QList<UploadResultEntity> oneRow{{.csvRowNumber = 2}};
        QCOMPARE(run(repository()->bulkUpload(file.fileName(), oneRow, u"demo-cs"_s)).exception()->statusCode(), 400);
        // The same file and list as before, now under the right user, so the refusal can come only
        // from the missing entry.
        const auto missing = run(repository()->bulkUpload(file.fileName(), oneRow, u"demo-data"_s));
        QVERIFY(missing.isFailure());
        const UploadError error(*missing.exception());
        QCOMPARE(error.type, UploadErrorType::dataError);
        QCOMPARE(error.messages, QStringList{u"3行目 fileInfoList"_s});
    }

    // The round trip: an input-layout export of stored points, with new GPS numbers and two named files, comes
    // back as new points equal to the exported ones in every value column, their files served by the pull.
    void anExportRegistersAgain()
    {
        const auto search = run(repository()->searchRendezvousPoints({.page = 1, .locationId = 1}));
        QVERIFY(search.isSuccess());
        // Points without a position have no place in the input layout's required DMS columns.
        QList<std::shared_ptr<RendezvousPoint>> points;
        for (const std::shared_ptr<RendezvousPoint> &point : search.value().rendezvousPoints) {
            if (point->latitudeDms && point->longitudeDms) {
                points << point;
            }
        }
        // Records 1 and 2 each get a file below, and a third point covers the case without one.
        QVERIFY(points.size() >= 3);
        const QString exported = generateCsv(*_container, points, {}, nullptr, true);
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QStringList> records = dev::readCsvRecords(file.readAll());
        // Record 0 holds the titles, so point i is record i + 1 and the loop below starts at 1.
        QCOMPARE(records.size(), points.size() + 1);
        for (qsizetype i = 1; i < records.size(); ++i) {
            // Gives RT001, RT002 and so on. The stored numbers would be refused as already taken,
            // and the prefix lets the pull below pick out the new points.
            records[i][1] = u"RT%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        }
        // Column 27 is the first PDF and column 31 the first photo. Each name has to match its
        // archive entry, folder included.
        records[1][27] = u"docs/参考.pdf"_s;
        records[2][31] = u"写真.jpg"_s;
        const QString zip =
            writeZip(folder() + u"/roundtrip.zip"_s,
                     {{u"RP.csv"_s, csvOf(records)}, {u"docs/参考.pdf"_s, kPdf}, {u"写真.jpg"_s, kJpeg}});

        const auto uploaded = run(repository()->fileBulkUpload(zip, u"demo-data"_s));
        QVERIFY(uploaded.isSuccess());
        // Results come in row order, so index 0 is the row with the PDF and index 1 the row with
        // the photo. Their file ids link the files from the first step to the points made by the
        // second.
        const QList<UploadResultEntity> results = uploaded.value().uploadResults.list();
        QCOMPARE(results.size(), points.size());
        QCOMPARE(results.at(0).referenceFileIds.size(), 1);
        QCOMPARE(results.at(1).vicinityPhotoFileIds.size(), 1);
        QFile csv(folder() + u"/RP.csv"_s);
        // The records are the same as in the archive, so the row numbers in the results still fit
        // this file.
        QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write(csvOf(records)) > 0);
        csv.close();
        QVERIFY(run(repository()->bulkUpload(csv.fileName(), results, u"demo-data"_s)).isSuccess());

        const auto pulled = run(repository()->fetchRendezvousPointsDiff());
        QVERIFY(pulled.isSuccess());
        QList<std::shared_ptr<RendezvousPoint>> created;
        for (const std::shared_ptr<RendezvousPoint> &point : pulled.value().rendezvousPoints) {
            // A point may lack a GPS number; it then counts as an empty string and is passed over.
            if (point->gpsNumber.value_or(QString()).startsWith(u"RT"_s)) {
                created << point;
            }
        }
        QCOMPARE(created.size(), points.size());
        for (qsizetype i = 0; i < created.size(); ++i) {
            QStringList expected = records.at(i + 1);
            // The input layout leaves the ten file columns empty even for a point that has files,
            // so the two names set above must be cleared before comparing.
            for (qsizetype column = 27; column < 37; ++column) {
                expected[column].clear();
            }
            QCOMPARE(csvRowStringsForInput(*created.at(i)), expected);
            // A new id shows that the row made a point of its own instead of overwriting the
            // exported one.
            QVERIFY(created.at(i)->rendezvousPointId != points.at(i)->rendezvousPointId);
        }
        const FileDetail pdf = *created.at(0)->referenceFiles->at(0);
        // The folder is dropped from the stored name: docs/参考.pdf becomes 参考.pdf.
        QCOMPARE(pdf.fileName, std::optional(u"参考.pdf"_s));
        QCOMPARE(run(download(QUrl(*pdf.url), _token.toLatin1())), kPdf);
        const FileDetail photo = *created.at(1)->vicinityPhotoFiles->at(0);
        QCOMPARE(run(download(QUrl(*photo.url), _token.toLatin1())), kJpeg);
    }
};

QTEST_GUILESS_MAIN(TestBulkRegistration)
#include "tst_bulk_registration.moc"
