/*
 * Declares the calls that read and edit groups of bases, and a provider that builds them on the
 * client from dioProvider.
 */
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/app_dio.h"
#include "model/entity/editing_location_group_entity.h"
#include "model/entity/location_group.h"
#include "platform/http/cancellation_token.h"
#include "platform/http/http_client.h"
#include "state/provider.h"

namespace hv {

// The groups of bases, under the REST base. Creating and changing a group answer the form record, not a
// LocationGroup.
class LocationGroupDataSource final
{
public:
    explicit LocationGroupDataSource(std::shared_ptr<HttpClient> client);

    QCoro::Task<ApiLocationGroup> fetchLocationGroups();
    QCoro::Task<ApiLocationGroup> fetchLocationGroup(qint64 locationGroupId);
    // The only call here that takes a cancellation token, which moves into the request.
    QCoro::Task<ApiLocationGroup> fetchLocationGroupsDiff(std::optional<QString> updatedAt,
                                                          std::optional<CancellationToken> cancelToken);
    // A caller that needs a LocationGroup after an edit has to fetch it, since neither edit
    // returns one.
    QCoro::Task<EditingLocationGroupEntity> addLocationGroup(AddLocationGroupEntity entity);
    QCoro::Task<EditingLocationGroupEntity> modifyLocationGroup(EditingLocationGroupEntity entity);
    QCoro::Task<void> deleteLocationGroup(qint64 locationGroupId);

private:
    std::shared_ptr<HttpClient> _client;
};

// The client is read once, when the data source is built; the object then shares ownership of it.
inline constexpr Provider<std::shared_ptr<LocationGroupDataSource>> locationGroupDataSourceProvider{
    [](Ref ref) { return std::make_shared<LocationGroupDataSource>(ref.read(dioProvider)); }};

} // namespace hv
