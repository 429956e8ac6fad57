/*
 * Declares the calls that read and edit bases, and a provider that builds them on the client from
 * dioProvider.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/add_location_entity.h"
#include "model/entity/location.h"
#include "platform/http/cancellation_token.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The bases ("locations"), under the REST base. One reply record serves the list, the single fetch and
// the change list.
class LocationDataSource final
{
public:
    explicit LocationDataSource(std::shared_ptr<HttpClient> client);

    QCoro::Task<ApiLocation> fetchLocations();
    QCoro::Task<ApiLocation> fetchLocation(qint64 locationId);
    // Only this read accepts a cancellation token; the two above run without one.
    QCoro::Task<ApiLocation> fetchLocationsDiff(std::optional<QString> updatedAt,
                                                std::optional<CancellationToken> cancelToken);
    // Adding and changing take different entity types, so a form for one cannot be passed to the
    // other by mistake.
    QCoro::Task<std::shared_ptr<Location>> addLocation(AddLocationEntity entity);
    QCoro::Task<std::shared_ptr<Location>> modifyLocation(ModifyLocationEntity entity);
    QCoro::Task<void> deleteLocation(qint64 locationId);

private:
    std::shared_ptr<HttpClient> _client;
};

// The client is read once, when the data source is built, and kept for as long as that object
// lives.
inline constexpr Provider<std::shared_ptr<LocationDataSource>> locationDataSourceProvider{
    [](Ref ref) { return std::make_shared<LocationDataSource>(ref.read(dioProvider)); }};

} // namespace hv
