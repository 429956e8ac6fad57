/*
 * Declares the server calls for locations, the class that carries them out and the provider
 * through which other code obtains it. Callers await a Result that holds shared Location records,
 * the raw change reply or nothing, depending on the call. The implementation looks up its data
 * source at the first call and keeps it afterwards.
 */
#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/location_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Server access for bases. The change list returns the reply unchanged; its caller keeps the change time.
class LocationRepository
{
public:
    virtual ~LocationRepository() = default;

    // The reply's bases, [] when it has none.
    virtual QCoro::Task<Result<QList<std::shared_ptr<Location>>>> fetchLocations() = 0;
    // The first base of the reply; null when it lists none.
    virtual QCoro::Task<Result<std::shared_ptr<Location>>> fetchLocation(qint64 locationId) = 0;
    // The defaults are repeated in the override, because a call takes them from the type it is
    // made through; keep the two equal.
    virtual QCoro::Task<Result<ApiLocation>>
    fetchLocationsDiff(std::optional<QString> updatedAt = std::nullopt,
                       std::optional<CancellationToken> cancelToken = std::nullopt) = 0;
    virtual QCoro::Task<Result<std::shared_ptr<Location>>> addLocation(AddLocationEntity entity) = 0;
    virtual QCoro::Task<Result<std::shared_ptr<Location>>> modifyLocation(ModifyLocationEntity entity) = 0;
    virtual QCoro::Task<Result<void>> deleteLocation(qint64 locationId) = 0;

protected:
    // Protected, so that only derived classes can build this part; the macro below would otherwise
    // leave no default constructor.
    LocationRepository() = default;
    Q_DISABLE_COPY_MOVE(LocationRepository)
};

class LocationRepositoryImpl final : public LocationRepository
{
public:
    explicit LocationRepositoryImpl(Ref ref);

    QCoro::Task<Result<QList<std::shared_ptr<Location>>>> fetchLocations() override;
    QCoro::Task<Result<std::shared_ptr<Location>>> fetchLocation(qint64 locationId) override;
    QCoro::Task<Result<ApiLocation>>
    fetchLocationsDiff(std::optional<QString> updatedAt = std::nullopt,
                       std::optional<CancellationToken> cancelToken = std::nullopt) override;
    QCoro::Task<Result<std::shared_ptr<Location>>> addLocation(AddLocationEntity entity) override;
    QCoro::Task<Result<std::shared_ptr<Location>>> modifyLocation(ModifyLocationEntity entity) override;
    QCoro::Task<Result<void>> deleteLocation(qint64 locationId) override;

private:
    // Filled at first use without a lock, so first calls must not race on several threads.
    LazyDataSource<LocationDataSource> _dataSource;
};

// Hands out the abstract type, so callers depend on the interface alone.
inline constexpr Provider<std::shared_ptr<LocationRepository>> locationRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<LocationRepository> { return std::make_shared<LocationRepositoryImpl>(ref); }};

} // namespace hv
