// The repositories against the development server in this process: each REST operation once, the server's
// refusals read back through ApiError, change lists that follow creates and deletes, the offline login over
// the demo users, and a flight memo dated local midnight (run under two time zones).
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "block_rows.h"
#include "bulk_registration.h"
#include "common/util/address_code.h"
#include "dev_server.h"
#include "model/api/api_clients.h"
#include "model/api/api_error.h"
#include "model/api/app_dio.h"
#include "model/api/upload_error.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/isar_provider.h"
#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_link_repository.h"
#include "model/repository/account_repository.h"
#include "model/repository/address_repositories.h"
#include "model/repository/caution_repository.h"
#include "model/repository/fire_headquarters_repository.h"
#include "model/repository/flight_memo_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "model/repository/system_repository.h"
#include "platform/http/server_origins.h"
#include "state/app_directory_provider.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/http_test_helpers.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kLimit = 60s;
// Three blocks to each town2 of the demo towns: three cities with three town1s of two town2s, and the
// letter-coded town1 with two; and two to each of the address search's two special town2s.
constexpr qsizetype kDemoBlocks = 64;

template <class T>
T run(QCoro::Task<T> task)
{
    return awaitTask(std::move(task), kLimit);
}

template <class T>
const TransportError &refusalOf(const Result<T> &result)
{
    if (result.isSuccess()) {
        qFatal("the server accepted what it should refuse");
    }
    return *result.exception();
}

QCoro::Task<QByteArray> download(QUrl url, QByteArray token)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer " + token);
    const std::unique_ptr<QNetworkReply> reply(co_await manager.get(request));
    co_return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestDevserverRest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<dev::DevServer> _server;
    std::unique_ptr<ProviderContainer> _container;
    QTemporaryDir _folder;
    FakeClock _clock;
    QString _token;

    template <class P>
    auto repo(const P &provider)
    {
        return _container->read(provider);
    }

private slots:
    void init()
    {
        _server = std::make_unique<dev::DevServer>();
        QVERIFY(_server->start({.gatewayPort = 0, .authServerPort = 0, .rendezvousPointCount = 30}));
        ServerOrigins::use(_server->gatewayOrigin().toString(), _server->authServerOrigin().toString());
        _token = QString::fromLatin1(_server->issueToken());
        SessionAccess session{[token = _token] { return std::make_shared<const Auth>(Auth{.accessToken = token}); },
                              []() -> QCoro::Task<void> { co_return; }};
        _container = std::make_unique<ProviderContainer>(
            _clock, std::vector{dioProvider.overrideWithValue(AppDio::create(std::move(session))),
                                appDirectoryProvider.overrideWithValue(_folder.path())});
    }
    void cleanup()
    {
        _container.reset();
        _server.reset();
        ServerOrigins::use({}, {});
    }

    void readsEveryList()
    {
        QVERIFY(run(repo(accountRepositoryProvider)->fetchUsers(u"demo"_s)).value().size() >= 4);
        QCOMPARE(run(repo(accountLinkRepositoryProvider)->fetchAccountLink(u"demo-cs"_s)).value()->accountAttributeId,
                 1);
        QCOMPARE(run(repo(accountLinkRepositoryProvider)->fetchAccountLink(u"demo-admin"_s)).value(), std::nullopt);
        QCOMPARE(run(repo(accountAttributeRepositoryProvider)->fetchAccountAttributes()).value().size(), 3);
        const auto attribute = run(repo(accountAttributeRepositoryProvider)->fetchAccountAttribute(1)).value();
        QCOMPARE(attribute->location->locationId, 1);
        QCOMPARE(run(repo(locationRepositoryProvider)->fetchLocations()).value().size(), 6);
        const auto groups = run(repo(locationGroupRepositoryProvider)->fetchLocationGroups()).value();
        QCOMPARE(groups.at(0)->embeddedLocation->size(), 2);
        QCOMPARE(
            run(repo(rendezvousPointRepositoryProvider)->fetchRendezvousPointsDiff()).value().rendezvousPoints.size(),
            30);
        QCOMPARE(run(repo(cautionRepositoryProvider)->fetchCautionsDiff()).value().cautions.size(), 3);
        QCOMPARE(run(repo(flightMemoRepositoryProvider)->fetchFlightMemosDiff(std::nullopt)).value().flightMemos.size(),
                 4);
        QCOMPARE(run(repo(prefecturesRepositoryProvider)->fetchPrefecturesDiff()).value().prefectures.size(), 5);
        QCOMPARE(run(repo(citiesRepositoryProvider)->fetchCitiesDiff()).value().cities.size(), 7);
        const ApiTown1 town1s = run(repo(town1sRepositoryProvider)->fetchTown1s(1)).value();
        QCOMPARE(town1s.town1s.size(), 13);
        QCOMPARE(town1s.nextPage, std::nullopt);
        QCOMPARE(run(repo(town2sRepositoryProvider)->fetchTown2sDiff(std::nullopt)).value().town2s.size(), 26);
        const ApiBlock1Diff blocks = run(repo(block1sRepositoryProvider)->fetchBlock1sDiff(1, std::nullopt)).value();
        QCOMPARE(blocks.block1s.size(), kDemoBlocks);
        QVERIFY(run(repo(addressSyncurlRepositoryProvider)->fetchSync()).has_value());
        QVERIFY(!run(repo(fireHeadquartersRepositoryProvider)->fetchFireHeadquartersFromPrefecture(u"13"_s))
                     .value()
                     .fireHeadquartersList.isEmpty());
        QVERIFY(!run(repo(fireHeadquartersRepositoryProvider)->fetchFireHeadquartersFromLocation(1))
                     .value()
                     .fireHeadquartersList.isEmpty());
    }

    // The first fill reads every block from the archive behind the sync URL: one CSV per entry, a header
    // line, then the blocks the block change list also serves.
    void blockArchiveHoldsEveryBlock()
    {
        const auto sync = run(repo(addressSyncurlRepositoryProvider)->fetchSync());
        QVERIFY(sync && sync->urlList.size() == 1);
        QByteArray archive = run(download(QUrl(sync->urlList.at(0)), _server->issueToken()));
        QBuffer buffer(&archive);
        QuaZip zip(&buffer);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QStringList rows;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QVERIFY2(QRegularExpression(u"^block1s_\\d{8}_\\d{6}_\\d+\\.csv\\z"_s)
                         .match(zip.getCurrentFileName())
                         .hasMatch(),
                     qPrintable(zip.getCurrentFileName()));
            QuaZipFile entry(&zip);
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.takeFirst(), u"block1Code,block1Name,longitude,latitude,town2Code"_s);
            rows += lines;
        }
        QCOMPARE(rows.size(), kDemoBlocks);
        QVERIFY(rows.filter(u"13201A12B01A0003,3番,"_s).size() == 1);
        const QStringList first = rows.at(0).split(u',');
        QCOMPARE(first.size(), 5);
        QVERIFY(first.at(4).size() == 11 && first.at(0).startsWith(first.at(4)));
        QVERIFY(first.at(2).toDouble() > 120 && first.at(3).toDouble() < 50);
    }

    // --block-rows: the generated rows follow the demo blocks, at most 5,000 rows to an entry, and are those
    // the generator gives the benchmark for the same seed.
    void addsGeneratedBlockRows()
    {
        dev::DevServer server;
        QVERIFY(server.start({.gatewayPort = 0, .authServerPort = 0, .seed = 3, .blockRows = 5100}));
        QByteArray archive =
            run(download(QUrl(server.gatewayOrigin().toString() + u"/heli/api/v1/files/block1s_archive.zip"_s),
                         server.issueToken()));
        QBuffer buffer(&archive);
        QuaZip zip(&buffer);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QList<QByteArray> rows;
        QList<qsizetype> perEntry;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile entry(&zip);
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QList<QByteArray> lines = entry.readAll().split('\n');
            QCOMPARE(lines.takeLast(), QByteArray());
            QCOMPARE(lines.takeFirst(), dev::blockCsvHeader().trimmed());
            perEntry << lines.size();
            rows += lines;
        }
        QCOMPARE(perEntry, (QList<qsizetype>{5000, 164}));

        QByteArray generated;
        const dev::BlockRowSource source = dev::generatedBlockRows(5100, 3);
        QSet<QString> prefectures;
        QSet<QString> codes;
        for (std::optional<dev::BlockRow> row = source(); row; row = source()) {
            dev::appendBlockCsvLine(generated, *row);
            prefectures << row->town2Code.left(2);
            codes << row->block1Code;
        }
        QCOMPARE(rows.mid(kDemoBlocks), generated.trimmed().split('\n'));
        QCOMPARE(prefectures.size(), 47);
        QCOMPARE(codes.size(), 5100);
        // Another seed moves the blocks, not their codes.
        const std::optional<dev::BlockRow> first = dev::generatedBlockRows(1, 3)();
        const std::optional<dev::BlockRow> moved = dev::generatedBlockRows(1, 4)();
        QCOMPARE(moved->block1Code, first->block1Code);
        QVERIFY(moved->latitude != first->latitude);
    }

    // One demo town carries letters where address codes allow them (positions 5, 8 and 11), beside digits
    // there: the client gives every town and block code an id, letter-coded ones packed, and no two alike.
    void letterCodedTownPacks()
    {
        const ApiTown1 town1s = run(repo(town1sRepositoryProvider)->fetchTown1s(1)).value();
        const ApiTown2Diff town2s = run(repo(town2sRepositoryProvider)->fetchTown2sDiff(std::nullopt)).value();
        const ApiBlock1Diff blocks = run(repo(block1sRepositoryProvider)->fetchBlock1sDiff(1, std::nullopt)).value();
        QStringList codes;
        QStringList lettered;
        QStringList outsideTheirParent;
        const auto take = [&](const QString &code, const QString &parent) {
            codes << code;
            if (code.startsWith(u"13201A12"_s)) {
                lettered << code;
            }
            if (!code.startsWith(parent)) {
                outsideTheirParent << code;
            }
        };
        for (const auto &town : town1s.town1s.list()) {
            take(town->town1Code, town->cityCode);
        }
        for (const auto &town : town2s.town2s.list()) {
            take(town->town2Code, town->town1Code);
        }
        for (const auto &block : blocks.block1s.list()) {
            take(block->block1Code, block->town2Code);
        }
        QCOMPARE(sorted(lettered), (QStringList{u"13201A12"_s, u"13201A12001"_s, u"13201A1200100001"_s,
                                                u"13201A1200100002"_s, u"13201A12001A0003"_s, u"13201A12B01"_s,
                                                u"13201A12B0100001"_s, u"13201A12B0100002"_s, u"13201A12B01A0003"_s}));
        QCOMPARE(outsideTheirParent, QStringList());
        QSet<qint64> ids;
        for (const QString &code : std::as_const(codes)) {
            const qint64 id = addressCodeId(code);
            QVERIFY2(!ids.contains(id), qPrintable(code));
            ids.insert(id);
            if (lettered.contains(code)) {
                QCOMPARE(id, packAddressCode(code));
            }
        }
    }

    // An attribute whose base is none or gone still reads, with no base; the whole list reads with it.
    void anAttributeWithoutABaseHasNoLocation_data()
    {
        QTest::addColumn<qint64>("locationId");

        QTest::newRow("no base") << qint64(0);
        QTest::newRow("unknown base") << qint64(99);
    }
    void anAttributeWithoutABaseHasNoLocation()
    {
        QFETCH(qint64, locationId);
        const AddAccountAttributeEntity body{.accountAttributeName = u"拠点なし"_s,
                                             .locationId = locationId,
                                             .rendezvousPointDisplayGroupId = 2,
                                             .csManagementGroupId = 0};
        const Result<AccountAttribute> added = run(repo(accountAttributeRepositoryProvider)->addAccountAttribute(body));
        QVERIFY(added.isSuccess());
        QVERIFY(!added.value().location);
        QVERIFY(!added.value().csManagementGroup);
        QCOMPARE(added.value().rendezvousPointDisplayGroup->locationGroupId, 2);
        const Result<QList<AccountAttribute>> list =
            run(repo(accountAttributeRepositoryProvider)->fetchAccountAttributes());
        QVERIFY(list.isSuccess());
        QCOMPARE(list.value().size(), 4);
        QVERIFY(!list.value().last().location);
    }

    void refusesWithTheDocumentedErrors()
    {
        const auto locationDelete = run(repo(locationRepositoryProvider)->deleteLocation(1));
        QVERIFY(ApiError::isAccountAttributeReferenceExist(refusalOf(locationDelete)));
        QCOMPARE(ApiError::getErrorAdditionalInfo(refusalOf(locationDelete)), u"多摩本部"_s);

        const auto lastOfGroup = run(repo(locationRepositoryProvider)->deleteLocation(6));
        QVERIFY(ApiError::isInsufficientNumberOfLocations(refusalOf(lastOfGroup)));
        QCOMPARE(
            ApiError::getErrorAdditionalInfoList(refusalOf(lastOfGroup), ApiErrorAdditionalInfoKey::locationGroups),
            QStringList{u"山梨連携"_s});

        const auto attributeDelete = run(repo(accountAttributeRepositoryProvider)->deleteAccountAttribute(1));
        QVERIFY(ApiError::isAccountAttributeReferenceExist(refusalOf(attributeDelete)));
        QCOMPARE(sorted(ApiError::getErrorAdditionalInfoList(refusalOf(attributeDelete),
                                                             ApiErrorAdditionalInfoKey::userIds)),
                 (QStringList{u"demo-cs"_s, u"demo-general"_s}));

        const auto groupDelete = run(repo(locationGroupRepositoryProvider)->deleteLocationGroup(1));
        QVERIFY(ApiError::isLocationGroupReferenceExists(refusalOf(groupDelete)));
        QCOMPARE(ApiError::getErrorAdditionalInfoList(refusalOf(groupDelete),
                                                      ApiErrorAdditionalInfoKey::accoutAttributeNames),
                 QStringList{u"多摩本部"_s});

        const AddAccountEntity user{
            .companyId = u"demo"_s, .userId = u"demo-cs"_s, .password = u"x+&y12345"_s, .role = u"heli_cs"_s};
        QVERIFY(ApiError::isUserAlreadyExists(refusalOf(run(repo(accountRepositoryProvider)->addUser(user)))));

        const AddLocationGroupEntity group{.locationGroupName = u"多摩地区"_s,
                                           .isRendezvousPointDisplayGroup = true,
                                           .isCsManagementGroup = false,
                                           .locationIds = {1}};
        QVERIFY(ApiError::isLocationGroupAlreadyExists(
            refusalOf(run(repo(locationGroupRepositoryProvider)->addLocationGroup(group)))));

        const AddModifyRendezvousPointEntity point{.rendezvousPointName = u"重複"_s, .gpsNumber = u"GPS000001"_s};
        QVERIFY(ApiError::isDuplicatedGpsError(
            refusalOf(run(repo(rendezvousPointRepositoryProvider)->addRendezvousPoint(point)))));
    }

    // The bulk registration's first step reads the archive it was sent: one result a data row, or the refusal
    // of what it lacks.
    void bulkUploadReadsTheArchive()
    {
        const auto zipFile = [this](const QString &name, const QByteArray &csv) {
            const QString path = _folder.filePath(name);
            QuaZip zip(path);
            zip.setFileNameCodec("UTF-8");
            if (!zip.open(QuaZip::mdCreate)) {
                return QString();
            }
            QuaZipFile entry(&zip);
            if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(u"data/RP.csv"_s))) {
                return QString();
            }
            entry.write(csv);
            entry.close();
            zip.close();
            return path;
        };
        // Two rows in the input layout that pass the server's checks.
        const auto row = [](const char *gps) -> QByteArray {
            return QByteArray("八王子市消防署,") + gps + ",,広場,,,,,,,東京都,八王子市,,35,40,12,139,19,30,,,,,,,," +
                   QByteArray(10, ',');
        };
        const QByteArray titles = dev::bulkCsvTitles().join(u',').toUtf8();
        const QString good =
            zipFile(u"good.zip"_s, QByteArray("\xEF\xBB\xBF" + titles + "\r\n" + row("A1") + "\r\n" + row("A2")));
        const QString headerOnly = zipFile(u"header.zip"_s, "拠点名,GPS番号");
        QVERIFY(!good.isEmpty() && !headerOnly.isEmpty());

        const auto accepted = run(repo(rendezvousPointRepositoryProvider)->fileBulkUpload(good, u"demo-data"_s));
        QVERIFY(accepted.isSuccess());
        QCOMPARE(accepted.value().uploadResults.size(), 2);
        QCOMPARE(accepted.value().uploadResults.at(1).csvRowNumber, 3);

        const auto refused = run(repo(rendezvousPointRepositoryProvider)->fileBulkUpload(headerOnly, u"demo-data"_s));
        QCOMPARE(UploadError(refusalOf(refused)).type, UploadErrorType::noDataInCsv);
    }

    // The single-file upload answers the kind of file it was sent beside the new id, as FileIds reads them.
    void uploadsAnAttachment_data()
    {
        QTest::addColumn<int>("fileType");

        QTest::newRow("rendezvous-point photo") << 0;
        QTest::newRow("caution document") << 3;
    }
    void uploadsAnAttachment()
    {
        QFETCH(int, fileType);
        const QString path = _folder.filePath(u"attachment.bin"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        file.close();
        const Result<FileIds> uploaded = run(repo(rendezvousPointRepositoryProvider)->uploadFile(path, fileType));
        QVERIFY(uploaded.isSuccess());
        QCOMPARE(uploaded.value().fileType, fileType);
        QCOMPARE(uploaded.value().fileIds.size(), 1);
    }

    // An upload is kept: the files route serves it, and a caution saved with its id lists it with its name and
    // address, in the order sent; an unknown id is refused, and so is a file of 10 MiB.
    void uploadsReachTheirCaution()
    {
        const QString pdf = _folder.filePath(u"参考.pdf"_s);
        const QString photo = _folder.filePath(u"photo.jpg"_s);
        for (const QString &path : {pdf, photo}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path.toUtf8());
        }
        const auto points = repo(rendezvousPointRepositoryProvider);
        const QString pdfId = run(points->uploadFile(pdf, 3)).value().fileIds.at(0);
        const QString photoId = run(points->uploadFile(photo, 2)).value().fileIds.at(0);
        QVERIFY(pdfId != photoId);

        const auto cautions = repo(cautionRepositoryProvider);
        AddModifyCautionEntity body{.cautionName = u"添付"_s,
                                    .cautionVicinityPhotoFileIds = QList<QString>{photoId},
                                    .cautionReferenceFileIds = QList<QString>{pdfId}};
        const auto created = run(cautions->addCaution(body)).value();
        QCOMPARE(created->cautionReferenceFiles->size(), 1);
        const std::shared_ptr<FileDetail> entry = created->cautionReferenceFiles->at(0);
        QCOMPARE(entry->fileId, std::optional<QString>(pdfId));
        QCOMPARE(entry->fileName, std::optional<QString>(u"参考.pdf"_s));
        QVERIFY(entry->url->endsWith(u"/heli/api/v1/files/"_s + pdfId + u".pdf"_s));
        QCOMPARE(run(download(QUrl(*entry->url), _token.toLatin1())), pdf.toUtf8());
        QCOMPARE(created->cautionVicinityPhotoFiles->at(0)->fileId, std::optional<QString>(photoId));

        // A change keeps the listed entries in the order sent and drops the others.
        body.cautionId = created->cautionId;
        body.cautionVicinityPhotoFileIds = QList<QString>{};
        body.cautionReferenceFileIds = QList<QString>{pdfId};
        const auto changed = run(cautions->modifyCaution(body)).value();
        QCOMPARE(changed->cautionReferenceFiles->at(0)->url, entry->url);
        QVERIFY(changed->cautionVicinityPhotoFiles->isEmpty());
        body.cautionReferenceFileIds = QList<QString>{u"up-unknown"_s};
        QCOMPARE(refusalOf(run(cautions->modifyCaution(body))).statusCode(), 400);

        QFile large(_folder.filePath(u"large.pdf"_s));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(10 * 1024 * 1024));
        large.close();
        QCOMPARE(refusalOf(run(points->uploadFile(large.fileName(), 3))).statusCode(), 400);
    }

    // The version check as the program sends it: the running version and environment 1.
    void checksTheVersion()
    {
        const Result<AppVersion> version = run(repo(systemRepositoryProvider)->fetchAppVersion(_token, u"1.0.0"_s));
        QVERIFY(version.isSuccess());
        QVERIFY(!version.value().version.isEmpty());
    }

    void refusesAVersionCheckWithoutItsParameters_data()
    {
        QTest::addColumn<QStringList>("query"); // name, value, name, value, ...

        QTest::newRow("no appVersion") << QStringList{u"environment"_s, u"1"_s};
        QTest::newRow("empty appVersion") << QStringList{u"appVersion"_s, QString(), u"environment"_s, u"1"_s};
        QTest::newRow("no environment") << QStringList{u"appVersion"_s, u"1.0.0"_s};
        QTest::newRow("empty environment") << QStringList{u"appVersion"_s, u"1.0.0"_s, u"environment"_s, QString()};
        QTest::newRow("neither") << QStringList{};
        QTest::newRow("other names") << QStringList{u"version"_s, u"1.0.0"_s, u"env"_s, u"1"_s};
    }
    void refusesAVersionCheckWithoutItsParameters()
    {
        QFETCH(QStringList, query);
        HttpRequest request{.path = u"/v1/version"_s, .headers = {{"authorization", "Bearer " + _token.toLatin1()}}};
        for (qsizetype i = 0; i + 1 < query.size(); i += 2) {
            request.query.add(query.at(i), query.at(i + 1));
        }
        HttpClient client(ApiClients::versionClientOptions());
        const std::optional<TransportError> error = failureOf(client.exchange(std::move(request)));
        QVERIFY(error);
        QCOMPARE(error->statusCode(), 400);
        const QJsonValue body = std::get<QJsonValue>(error->reply()->body);
        QCOMPARE(body[u"errors"][0][u"code"].toString(), u"BadRequest"_s);
    }

    // The search narrows by group (the points of its member bases), answers a page beyond the last as asked
    // without rows, and a search without match with no pages.
    void searchesRendezvousPointsByGroupAndPage()
    {
        const auto search = [this](RendezvousPointSearch request) {
            return run(repo(rendezvousPointRepositoryProvider)->searchRendezvousPoints(request)).value();
        };
        const auto groups = run(repo(locationGroupRepositoryProvider)->fetchLocationGroups()).value();
        QSet<QString> members;
        for (const EmbeddedLocation &location : *groups.at(0)->embeddedLocation) {
            members.insert(location.locationName.value_or(QString()));
        }
        const ApiSearchRendezvousPoint all = search({});
        const ApiSearchRendezvousPoint group = search({.locationGroupId = groups.at(0)->locationGroupId});
        QVERIFY(!group.rendezvousPoints.isEmpty());
        // Some point lies outside the group, so the filter had something to drop.
        bool outside = false;
        for (qint64 page = 1; page <= all.totalPages; ++page) {
            for (const auto &point : search({.page = page}).rendezvousPoints) {
                outside = outside || !members.contains(point->locationName.value_or(QString()));
            }
        }
        QVERIFY(outside);
        for (const auto &point : group.rendezvousPoints) {
            QVERIFY(members.contains(point->locationName.value_or(QString())));
        }
        const ApiSearchRendezvousPoint beyond = search({.page = all.totalPages + 2});
        QCOMPARE(beyond.page, all.totalPages + 2);
        QCOMPARE(beyond.totalPages, all.totalPages);
        QVERIFY(beyond.rendezvousPoints.isEmpty());
        const ApiSearchRendezvousPoint none = search({.gpsNumber = u"no such number"_s});
        QCOMPARE(none.totalPages, 0);
        QVERIFY(none.rendezvousPoints.isEmpty());
        QCOMPARE(search({.locationGroupId = 9999}).totalPages, 0);
    }

    void changeListsFollowCreatesAndDeletes()
    {
        const ApiCautions first = run(repo(cautionRepositoryProvider)->fetchCautionsDiff()).value();
        QVERIFY(first.latestUpdatedAt->endsWith(u"+09:00"_s));
        const AddModifyCautionEntity caution{.cautionName = u"新しい注意"_s, .remarks = u"r"_s};
        const auto created = run(repo(cautionRepositoryProvider)->addCaution(caution)).value();
        const ApiCautions afterCreate =
            run(repo(cautionRepositoryProvider)->fetchCautionsDiff(first.latestUpdatedAt)).value();
        QCOMPARE(afterCreate.cautions.size(), 1);
        QCOMPARE(afterCreate.cautions.at(0)->cautionId, created->cautionId);
        QVERIFY(run(repo(cautionRepositoryProvider)->deleteCaution(*created->cautionId)).isSuccess());
        const ApiCautions afterDelete =
            run(repo(cautionRepositoryProvider)->fetchCautionsDiff(afterCreate.latestUpdatedAt)).value();
        QCOMPARE(afterDelete.cautions.size(), 0);
        QCOMPARE(afterDelete.deletedIds->list(), QList<qint64>{*created->cautionId});
        QVERIFY(*afterDelete.latestUpdatedAt > *afterCreate.latestUpdatedAt);
    }

    void offlineLoginWithADocumentedPassword()
    {
        const auto keep = _container->listen(emergencyUsersServiceProvider, [](const auto &, const auto &) {});
        const auto service = _container->read(emergencyUsersServiceProvider);
        QVERIFY(run(service->sync()));
        const auto found = run(service->getUser(u"demo"_s, u"em-user2"_s, u"緊急+&pass02"_s));
        QVERIFY(found);
        QCOMPARE(found->userId, u"em-user2"_s);
        QVERIFY(!run(service->getUser(u"demo"_s, u"em-user1"_s, u"em-pass-1"_s)));
    }

    // The server keeps the calendar date the client wrote, whatever the zone.
    void memoAtLocalMidnightKeepsItsDate()
    {
        const QDate day(2025, 5, 1);
        const ApiFlightMemo memo{.flightMemoId = std::nullopt,
                                 .location = {.locationId = 1, .locationName = u"八王子市消防署"_s},
                                 .takeoffDate = day.startOfDay(Qt::LocalTime),
                                 .remarks = u"r"_s,
                                 .destinations = {}};
        const FlightMemo saved = run(repo(flightMemoRepositoryProvider)->addFlightMemo(memo)).value();
        QCOMPARE(saved.takeoffDate, day.startOfDay(Qt::LocalTime));
        const ApiFlightMemosDiff diff =
            run(repo(flightMemoRepositoryProvider)->fetchFlightMemosDiff(std::nullopt)).value();
        const auto stored =
            std::find_if(diff.flightMemos.begin(), diff.flightMemos.end(),
                         [&saved](const FlightMemo &m) { return m.flightMemoId == saved.flightMemoId; });
        QVERIFY(stored != diff.flightMemos.end());
        QCOMPARE(stored->takeoffDate.date(), day);
    }
};

QTEST_GUILESS_MAIN(TestDevserverRest)
#include "tst_devserver_rest.moc"
