/*
 * Sends the rendezvous-point requests: search, change list, single edits, bulk deletion and file
 * uploads. Ordinary calls use the client's default limits, while the change list and the two bulk
 * uploads bring their own, as their replies can be far larger. Registering from an archive takes
 * two calls in order: fileBulkUpload sends the zip and returns the file results, which the caller
 * then passes as text to bulkUpload along with the CSV. Nothing is awaited here, so failures
 * surface through the returned tasks.
 */
#include "model/data_source/rendezvous_point_data_source.h"

#include <chrono>

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace hv {

namespace {

// The bulk uploads carry whole archives: no connect limit, an hour to send and to wait for the reply. Their
// refusals list every faulty row of the archive's CSV (a 7,000-row one measures over a megabyte), so they are kept
// as far as a reply of theirs may go, the second's as the first's, and left for UploadError to read.
constexpr HttpLimits kBulkUploadLimits{0ms, 3600s, 3600s};

} // namespace

RendezvousPointDataSource::RendezvousPointDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<ApiSearchRendezvousPoint> RendezvousPointDataSource::searchRendezvousPoints(RendezvousPointSearch search)
{
    // The criteria travel as a JSON body, which is why a read uses POST.
    return _client->fetch<ApiSearchRendezvousPoint>(
        {.method = "POST", .path = u"/v1/rendezvous-points/search"_s, .body = HttpBody::json(search)});
}

QCoro::Task<ApiRendezvousPoints>
RendezvousPointDataSource::fetchRendezvousPointsDiff(std::optional<QString> updatedAt,
                                                     std::optional<CancellationToken> cancelToken)
{
    // The raised reply limits are needed because the first fill asks for the whole list; under the
    // ordinary ones a large one would be refused.
    return _client->fetch<ApiRendezvousPoints>({.path = u"/v1/rendezvous-points/diff"_s,
                                                .query = OrderedParams().addOptional(u"updatedAt"_s, updatedAt),
                                                .cancelToken = std::move(cancelToken),
                                                .replyLimits = kRendezvousPointListReplyLimits});
}

QCoro::Task<std::shared_ptr<RendezvousPoint>>
RendezvousPointDataSource::addRendezvousPoint(AddModifyRendezvousPointEntity entity)
{
    return _client->fetch<std::shared_ptr<RendezvousPoint>>(
        {.method = "POST", .path = u"/v1/rendezvous-points"_s, .body = HttpBody::json(entity)});
}

QCoro::Task<std::shared_ptr<RendezvousPoint>>
RendezvousPointDataSource::modifyRendezvousPoint(AddModifyRendezvousPointEntity entity)
{
    // Same path and entity type as adding; only the method tells the server that an existing point
    // is meant.
    return _client->fetch<std::shared_ptr<RendezvousPoint>>(
        {.method = "PATCH", .path = u"/v1/rendezvous-points"_s, .body = HttpBody::json(entity)});
}

QCoro::Task<void> RendezvousPointDataSource::deleteRendezvousPoint(qint64 id)
{
    return sendIgnoringBody(
        _client, {.method = "DELETE", .path = u"/v1/rendezvous-points/"_s, .pathValues = {QString::number(id)}});
}

QCoro::Task<ApiBulkDeleteRendezvousPointsResult>
RendezvousPointDataSource::bulkDeleteRendezvousPoints(QList<qint64> ids)
{
    // Ids 3 and 5 become the array [3, 5] in the single field "ids". Order and duplicates are
    // kept, and an empty list still sends a request, with an empty array.
    QJsonArray array;
    for (const qint64 id : ids) {
        array.append(id);
    }
    return _client->fetch<ApiBulkDeleteRendezvousPointsResult>({.method = "POST",
                                                                .path = u"/v1/rendezvous-points/bulk-delete"_s,
                                                                .body = HttpBody::fields({{u"ids"_s, array}})});
}

// Sends one file under the part name "files". The kind goes along as decimal text and is not
// checked against its range here.
QCoro::Task<FileIds> RendezvousPointDataSource::fileUpload(QString filePath, int fileType)
{
    return _client->fetch<FileIds>(
        {.method = "POST",
         .path = u"/v1/rendezvous-points/file/upload"_s,
         .body = HttpBody::multipart({MultipartPart::file(u"files"_s, filePath),
                                      MultipartPart::field(u"fileType"_s, QString::number(fileType))})});
}

QCoro::Task<ApiUploadResultEntities> RendezvousPointDataSource::fileBulkUpload(QString zipPath, QString userId)
{
    // The three limit settings belong together: limits gives the archive time to travel,
    // replyLimits makes room for one result per CSV row, and refusalWithinReplyLimits lets an
    // error reply grow as large, so that its list of faulty rows is not cut at the ordinary size.
    return _client->fetch<ApiUploadResultEntities>(
        {.method = "POST",
         .path = u"/v1/rendezvous-points/file/bulk-upload"_s,
         .body = HttpBody::multipart(
             {MultipartPart::file(u"rendezvousPointZip"_s, zipPath), MultipartPart::field(u"userId"_s, userId)}),
         .limits = kBulkUploadLimits,
         .replyLimits = kBulkRegistrationReplyLimits,
         .refusalWithinReplyLimits = true});
}

// fileInfoList is passed on as a plain text part and not parsed, so malformed JSON is not noticed
// before the request leaves. The limits match the first step's, because a refusal here can list as
// many faulty rows.
QCoro::Task<void> RendezvousPointDataSource::bulkUpload(QString csvPath, QString fileInfoList, QString userId)
{
    // The reply's content is not used: any 2xx means the points are registered, whatever its body says.
    return sendIgnoringBody(_client,
                            {.method = "POST",
                             .path = u"/v1/rendezvous-points/bulk-upload"_s,
                             .body = HttpBody::multipart({MultipartPart::file(u"rendezvousPointCsv"_s, csvPath),
                                                          MultipartPart::field(u"fileInfoList"_s, fileInfoList),
                                                          MultipartPart::field(u"userId"_s, userId)}),
                             .limits = kBulkUploadLimits,
                             .replyLimits = kBulkRegistrationReplyLimits,
                             .refusalWithinReplyLimits = true});
}

} // namespace hv
