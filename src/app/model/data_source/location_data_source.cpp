/*
 * Maps the operations on bases to HTTP requests whose tasks go straight back to the caller. Reads
 * decode into ApiLocation, edits into a single shared Location, and deletion discards its reply.
 */
#include "model/data_source/location_data_source.h"

#include "model/data_source/data_source_support.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The change list does not use this constant, so a new base path has to be set there too.
const QString kLocationPath = u"/v1/locations"_s;

} // namespace

LocationDataSource::LocationDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<ApiLocation> LocationDataSource::fetchLocations()
{
    return _client->fetch<ApiLocation>({.path = kLocationPath});
}

QCoro::Task<ApiLocation> LocationDataSource::fetchLocation(qint64 locationId)
{
    // Same endpoint as the full list, narrowed by the query. The reply is still the list record,
    // so the caller has to take the base out of it.
    return _client->fetch<ApiLocation>(
        {.path = kLocationPath, .query = OrderedParams().add(u"locationId"_s, locationId)});
}

QCoro::Task<ApiLocation> LocationDataSource::fetchLocationsDiff(std::optional<QString> updatedAt,
                                                                std::optional<CancellationToken> cancelToken)
{
    return _client->fetch<ApiLocation>({.path = u"/v1/locations/diff"_s,
                                        .query = OrderedParams().addOptional(u"updatedAt"_s, updatedAt),
                                        .cancelToken = std::move(cancelToken)});
}

QCoro::Task<std::shared_ptr<Location>> LocationDataSource::addLocation(AddLocationEntity entity)
{
    return _client->fetch<std::shared_ptr<Location>>(
        {.method = "POST", .path = kLocationPath, .body = HttpBody::json(entity)});
}

QCoro::Task<std::shared_ptr<Location>> LocationDataSource::modifyLocation(ModifyLocationEntity entity)
{
    // The path names no base: which one to change has to come from the entity in the body.
    return _client->fetch<std::shared_ptr<Location>>(
        {.method = "PATCH", .path = kLocationPath, .body = HttpBody::json(entity)});
}

QCoro::Task<void> LocationDataSource::deleteLocation(qint64 locationId)
{
    // Unlike the single fetch, this puts the id in the path, not in the query.
    return sendIgnoringBody(
        _client, {.method = "DELETE", .path = kLocationPath + u"/"_s, .pathValues = {QString::number(locationId)}});
}

} // namespace hv
