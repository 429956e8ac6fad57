/*
 * Turns each caution operation into one HTTP request and returns the client's task without
 * awaiting it, so results and failures reach the caller through that task; only deletion takes the
 * route through sendIgnoringBody, having no value to decode.
 */
#include "model/data_source/caution_data_source.h"

#include "model/data_source/data_source_support.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Used to create, change and delete; the change list spells out its own path, so a new base path
// has to be set in both places.
const QString kCautionPath = u"/v1/cautions"_s;

} // namespace

CautionDataSource::CautionDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<ApiCautions> CautionDataSource::fetchCautionsDiff(std::optional<QString> updatedAt,
                                                              std::optional<CancellationToken> cancelToken)
{
    return _client->fetch<ApiCautions>({.path = u"/v1/cautions/diff"_s,
                                        .query = OrderedParams().addOptional(u"updatedAt"_s, updatedAt),
                                        .cancelToken = std::move(cancelToken)});
}

QCoro::Task<std::shared_ptr<Caution>> CautionDataSource::addCaution(AddModifyCautionEntity entity)
{
    return _client->fetch<std::shared_ptr<Caution>>(
        {.method = "POST", .path = kCautionPath, .body = HttpBody::json(entity)});
}

QCoro::Task<std::shared_ptr<Caution>> CautionDataSource::modifyCaution(AddModifyCautionEntity entity)
{
    return _client->fetch<std::shared_ptr<Caution>>(
        {.method = "PATCH", .path = kCautionPath, .body = HttpBody::json(entity)});
}

QCoro::Task<void> CautionDataSource::deleteCaution(qint64 cautionId)
{
    // The id is handed over as a path value, in decimal, not written into the path text.
    return sendIgnoringBody(
        _client, {.method = "DELETE", .path = kCautionPath + u"/"_s, .pathValues = {QString::number(cautionId)}});
}

} // namespace hv
