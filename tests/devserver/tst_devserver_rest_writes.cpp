/*
 * Sends changes to the development server through the client's repositories and checks both what
 * is accepted and how the rest is refused. Refusals arrive as results rather than exceptions:
 * refusalOf takes the error out, and the ApiError helpers then name its kind and read the extra
 * details. The upload tests first write their files into the temporary folder and close them, then
 * send them by path; the ids that come back are what a caution refers to.
 */
#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "bulk_registration.h"
#include "model/api/api_error.h"
#include "model/api/upload_error.h"
#include "model/repository/account_attribute_repository.h"
#include "model/repository/account_repository.h"
#include "model/repository/caution_repository.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "model/repository/rendezvous_point_repository.h"
#include "tst_devserver_rest.h"

using namespace hv;
using namespace devserver_rest_test;
using namespace Qt::StringLiterals;

// An attribute whose base is none or gone still reads, with no base; the whole list reads with it.
void TestDevserverRest::anAttributeWithoutABaseHasNoLocation_data()
{
    // The column type has to match the one QFETCH names, hence the explicit qint64 in the rows
    // below.
    QTest::addColumn<qint64>("locationId");

    QTest::newRow("no base") << qint64(0);
    QTest::newRow("unknown base") << qint64(99);
}

// Runs once for each row. Both runs expect the same list length, so what the first adds must be
// gone before the second starts.
void TestDevserverRest::anAttributeWithoutABaseHasNoLocation()
{
    QFETCH(qint64, locationId);
    const AddAccountAttributeEntity body{.accountAttributeName = u"拠点なし"_s,
                                         .locationId = locationId,
                                         .rendezvousPointDisplayGroupId = 2,
                                         .csManagementGroupId = 0};
    const Result<AccountAttribute> added = run(repo(accountAttributeRepositoryProvider)->addAccountAttribute(body));
    QVERIFY(added.isSuccess());
    // The two ids without a match, the base and the zero csManagementGroupId, come back as empty
    // fields, while the display group with id 2 is resolved.
    QVERIFY(!added.value().location);
    QVERIFY(!added.value().csManagementGroup);
    QCOMPARE(added.value().rendezvousPointDisplayGroup->locationGroupId, 2);
    const Result<QList<AccountAttribute>> list =
        run(repo(accountAttributeRepositoryProvider)->fetchAccountAttributes());
    QVERIFY(list.isSuccess());
    // The three seeded attributes and the one just added, which is listed last.
    QCOMPARE(list.value().size(), 4);
    QVERIFY(!list.value().last().location);
}

// The steps lean on one another: a refused deletion must leave the seed as it was, because base 1
// and attribute 1 are needed again further down.
void TestDevserverRest::refusesWithTheDocumentedErrors()
{
    // Base 1 is in use by an attribute, and the refusal names that attribute.
    const auto locationDelete = run(repo(locationRepositoryProvider)->deleteLocation(1));
    QVERIFY(ApiError::isAccountAttributeReferenceExist(refusalOf(locationDelete)));
    QCOMPARE(ApiError::getErrorAdditionalInfo(refusalOf(locationDelete)), u"多摩本部"_s);

    // Base 6 is refused for another reason: without it the group named in the details would have
    // too few bases left.
    const auto lastOfGroup = run(repo(locationRepositoryProvider)->deleteLocation(6));
    QVERIFY(ApiError::isInsufficientNumberOfLocations(refusalOf(lastOfGroup)));
    QCOMPARE(ApiError::getErrorAdditionalInfoList(refusalOf(lastOfGroup), ApiErrorAdditionalInfoKey::locationGroups),
             QStringList{u"山梨連携"_s});

    const auto attributeDelete = run(repo(accountAttributeRepositoryProvider)->deleteAccountAttribute(1));
    QVERIFY(ApiError::isAccountAttributeReferenceExist(refusalOf(attributeDelete)));
    // Sorted before comparing, so the order in which the server lists the users does not matter.
    // The error kind is the one used for base 1, but the details hold user ids here.
    QCOMPARE(
        sorted(ApiError::getErrorAdditionalInfoList(refusalOf(attributeDelete), ApiErrorAdditionalInfoKey::userIds)),
        (QStringList{u"demo-cs"_s, u"demo-general"_s}));

    const auto groupDelete = run(repo(locationGroupRepositoryProvider)->deleteLocationGroup(1));
    QVERIFY(ApiError::isLocationGroupReferenceExists(refusalOf(groupDelete)));
    QCOMPARE(
        ApiError::getErrorAdditionalInfoList(refusalOf(groupDelete), ApiErrorAdditionalInfoKey::accoutAttributeNames),
        QStringList{u"多摩本部"_s});

    const AddAccountEntity user{
        .companyId = u"demo"_s, .userId = u"demo-cs"_s, .password = u"x+&y12345"_s, .role = u"heli_cs"_s};
    // demo-cs is a seeded user, so the id alone causes this refusal.
    QVERIFY(ApiError::isUserAlreadyExists(refusalOf(run(repo(accountRepositoryProvider)->addUser(user)))));

    const AddLocationGroupEntity group{.locationGroupName = u"多摩地区"_s,
                                       .isRendezvousPointDisplayGroup = true,
                                       .isCsManagementGroup = false,
                                       .locationIds = {1}};
    // The clash lies in the group's name; its member, base 1, is a valid one.
    QVERIFY(ApiError::isLocationGroupAlreadyExists(
        refusalOf(run(repo(locationGroupRepositoryProvider)->addLocationGroup(group)))));

    const AddModifyRendezvousPointEntity point{.rendezvousPointName = u"重複"_s, .gpsNumber = u"GPS000001"_s};
    // The point's name is new and only its GPS number repeats a seeded one, which shows that the
    // number is what has to be unique.
    QVERIFY(ApiError::isDuplicatedGpsError(
        refusalOf(run(repo(rendezvousPointRepositoryProvider)->addRendezvousPoint(point)))));
}

// The bulk registration's first step reads the archive it was sent: one result a data row, or the refusal
// of what it lacks.
void TestDevserverRest::bulkUploadReadsTheArchive()
{
    // Builds a zip with one CSV entry and returns its path. A failure is reported as an empty
    // string, since QVERIFY's bare return does not compile in a lambda that returns a value; the
    // caller checks for it.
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
        // The entry has to be closed before the archive: closing the zip writes the central
        // directory, without which the file can't be read back.
        entry.close();
        zip.close();
        return path;
    };
    // Two rows in the input layout that pass the server's checks.
    const auto row = [](const char *gps) -> QByteArray {
        // The ten commas at the end add empty columns to fill up the row. Only the GPS number
        // varies between rows.
        return QByteArray("八王子市消防署,") + gps + ",,広場,,,,,,,東京都,八王子市,,35,40,12,139,19,30,,,,,,,," +
               QByteArray(10, ',');
    };
    const QByteArray titles = dev::bulkCsvTitles().join(u',').toUtf8();
    // A UTF-8 byte order mark, the titles, then two rows. The last row has no line break after it
    // and must still be counted.
    const QString good =
        zipFile(u"good.zip"_s, QByteArray("\xEF\xBB\xBF" + titles + "\r\n" + row("A1") + "\r\n" + row("A2")));
    // A title line with nothing below it, which is what the refusal further down is about.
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
void TestDevserverRest::uploadsAnAttachment_data()
{
    // The row names say what each number means to the upload route.
    QTest::addColumn<int>("fileType");

    QTest::newRow("rendezvous-point photo") << 0;
    QTest::newRow("caution document") << 3;
}

void TestDevserverRest::uploadsAnAttachment()
{
    QFETCH(int, fileType);
    const QString path = _folder.filePath(u"attachment.bin"_s);
    QFile file(path);
    // Both rows use the same path; WriteOnly truncates, so nothing of the earlier run remains.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("bytes");
    // Closing flushes the bytes to disk before the client opens the file by its path.
    file.close();
    const Result<FileIds> uploaded = run(repo(rendezvousPointRepositoryProvider)->uploadFile(path, fileType));
    QVERIFY(uploaded.isSuccess());
    QCOMPARE(uploaded.value().fileType, fileType);
    QCOMPARE(uploaded.value().fileIds.size(), 1);
}

// An upload is kept: the files route serves it, and a caution saved with its id lists it with its name and
// address, in the order sent; an unknown id is refused, and so is a file of 10 MiB.
void TestDevserverRest::uploadsReachTheirCaution()
{
    const QString pdf = _folder.filePath(u"参考.pdf"_s);
    const QString photo = _folder.filePath(u"photo.jpg"_s);
    for (const QString &path : {pdf, photo}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file holds its own path as content, so the two differ and the download below can be
        // compared without keeping a copy.
        file.write(path.toUtf8());
    }
    const auto points = repo(rendezvousPointRepositoryProvider);
    // The photo goes up as type 2 and the document as type 3, in line with the two lists of the
    // caution that take their ids.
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
    // The address is built from the id and the extension of the sent name: 参考.pdf is served as the
    // id followed by .pdf, while fileName keeps the original.
    QVERIFY(entry->url->endsWith(u"/heli/api/v1/files/"_s + pdfId + u".pdf"_s));
    // Fetches through the returned address with the token, which proves that the stored bytes are
    // the ones sent.
    QCOMPARE(run(download(QUrl(*entry->url), _token.toLatin1())), pdf.toUtf8());
    QCOMPARE(created->cautionVicinityPhotoFiles->at(0)->fileId, std::optional<QString>(photoId));

    // A change keeps the listed entries in the order sent and drops the others.
    body.cautionId = created->cautionId;
    // An empty list is a value of its own and clears the photos, as the check on the answer shows.
    body.cautionVicinityPhotoFileIds = QList<QString>{};
    body.cautionReferenceFileIds = QList<QString>{pdfId};
    const auto changed = run(cautions->modifyCaution(body)).value();
    // The kept document has the address it had before, so links handed out earlier stay good
    // across a change.
    QCOMPARE(changed->cautionReferenceFiles->at(0)->url, entry->url);
    QVERIFY(changed->cautionVicinityPhotoFiles->isEmpty());
    body.cautionReferenceFileIds = QList<QString>{u"up-unknown"_s};
    QCOMPARE(refusalOf(run(cautions->modifyCaution(body))).statusCode(), 400);

    QFile large(_folder.filePath(u"large.pdf"_s));
    // resize gives the file its length without writing content. The size is exactly 10 * 1024 *
    // 1024 = 10,485,760 bytes, so the limit itself is already too much.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(10 * 1024 * 1024));
    large.close();
    QCOMPARE(refusalOf(run(points->uploadFile(large.fileName(), 3))).statusCode(), 400);
}
