/*
 * Maps the operations on groups of bases to HTTP requests whose tasks go straight back to the
 * caller. Reads decode into ApiLocationGroup, edits into EditingLocationGroupEntity, and deletion
 * discards its reply.
 */
#include "model/data_source/location_group_data_source.h"

#include "model/data_source/data_source_support.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The change list spells out its own path, so a new base path has to be set there as well.
const QString kLocationGroupPath = u"/v1/location-groups"_s;

} // namespace

LocationGroupDataSource::LocationGroupDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<ApiLocationGroup> LocationGroupDataSource::fetchLocationGroups()
{
    return _client->fetch<ApiLocationGroup>({.path = kLocationGroupPath});
}

QCoro::Task<ApiLocationGroup> LocationGroupDataSource::fetchLocationGroup(qint64 locationGroupId)
{
    // With an id of 7 this asks the list endpoint for locationGroupId=7; the answer is the same
    // record as for the whole list, not a bare group.
    return _client->fetch<ApiLocationGroup>(
        {.path = kLocationGroupPath, .query = OrderedParams().add(u"locationGroupId"_s, locationGroupId)});
}

QCoro::Task<ApiLocationGroup>
LocationGroupDataSource::fetchLocationGroupsDiff(std::optional<QString> updatedAt,
                                                 std::optional<CancellationToken> cancelToken)
{
    return _client->fetch<ApiLocationGroup>({.path = u"/v1/location-groups/diff"_s,
                                             .query = OrderedParams().addOptional(u"updatedAt"_s, updatedAt),
                                             .cancelToken = std::move(cancelToken)});
}

QCoro::Task<EditingLocationGroupEntity> LocationGroupDataSource::addLocationGroup(AddLocationGroupEntity entity)
{
    return _client->fetch<EditingLocationGroupEntity>(
        {.method = "POST", .path = kLocationGroupPath, .body = HttpBody::json(entity)});
}

// The same type goes out and comes back, so the reply can serve as the next state of the form. The
// group is not named in the path, only in the body.
QCoro::Task<EditingLocationGroupEntity> LocationGroupDataSource::modifyLocationGroup(EditingLocationGroupEntity entity)
{
    return _client->fetch<EditingLocationGroupEntity>(
        {.method = "PATCH", .path = kLocationGroupPath, .body = HttpBody::json(entity)});
}

QCoro::Task<void> LocationGroupDataSource::deleteLocationGroup(qint64 locationGroupId)
{
    // The id goes into the path here, while the single fetch sends it as a query parameter.
    return sendIgnoringBody(
        _client,
        {.method = "DELETE", .path = kLocationGroupPath + u"/"_s, .pathValues = {QString::number(locationGroupId)}});
}

} // namespace hv
