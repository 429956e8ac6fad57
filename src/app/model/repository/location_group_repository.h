/*
 * Declares the server calls for location groups, their implementation and the provider that
 * supplies it under the abstract type. Reads return shared groups or the whole change reply, while
 * adding and modifying return an editing entity. The implementation's only state is its lazily
 * resolved data source, which the first call looks up and later calls reuse.
 */
#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/data_source/location_group_data_source.h"
#include "model/repository/repository_steps.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

// Server access for groups of bases. The list and the change list fill each group's embedded copies of
// its bases, the form the local collection keeps; the single fetch leaves them out.
class LocationGroupRepository
{
public:
    virtual ~LocationGroupRepository() = default;

    virtual QCoro::Task<Result<QList<std::shared_ptr<LocationGroup>>>> fetchLocationGroups() = 0;
    // The first group of the reply; null when it lists none.
    virtual QCoro::Task<Result<std::shared_ptr<LocationGroup>>> fetchLocationGroup(qint64 locationGroupId) = 0;
    // Returns the whole reply rather than just its groups, so the reply's other fields reach the
    // caller too. Both arguments may be left out.
    virtual QCoro::Task<Result<ApiLocationGroup>>
    fetchLocationGroupsDiff(std::optional<QString> updatedAt = std::nullopt,
                            std::optional<CancellationToken> cancelToken = std::nullopt) = 0;
    // Adding and modifying answer with an editing entity that goes through no embedding step;
    // groups with filled copies come from the list or the change list.
    virtual QCoro::Task<Result<EditingLocationGroupEntity>> addLocationGroup(AddLocationGroupEntity entity) = 0;
    virtual QCoro::Task<Result<EditingLocationGroupEntity>> modifyLocationGroup(EditingLocationGroupEntity entity) = 0;
    virtual QCoro::Task<Result<void>> deleteLocationGroup(qint64 locationGroupId) = 0;

protected:
    LocationGroupRepository() = default;
    Q_DISABLE_COPY_MOVE(LocationGroupRepository)
};

class LocationGroupRepositoryImpl final : public LocationGroupRepository
{
public:
    explicit LocationGroupRepositoryImpl(Ref ref);

    QCoro::Task<Result<QList<std::shared_ptr<LocationGroup>>>> fetchLocationGroups() override;
    QCoro::Task<Result<std::shared_ptr<LocationGroup>>> fetchLocationGroup(qint64 locationGroupId) override;
    QCoro::Task<Result<ApiLocationGroup>>
    fetchLocationGroupsDiff(std::optional<QString> updatedAt = std::nullopt,
                            std::optional<CancellationToken> cancelToken = std::nullopt) override;
    QCoro::Task<Result<EditingLocationGroupEntity>> addLocationGroup(AddLocationGroupEntity entity) override;
    QCoro::Task<Result<EditingLocationGroupEntity>> modifyLocationGroup(EditingLocationGroupEntity entity) override;
    QCoro::Task<Result<void>> deleteLocationGroup(qint64 locationGroupId) override;

private:
    // Keeps the Ref for the lookup at first use, then holds the data source through a shared
    // pointer for as long as the repository lives.
    LazyDataSource<LocationGroupDataSource> _dataSource;
};

inline constexpr Provider<std::shared_ptr<LocationGroupRepository>> locationGroupRepositoryProvider{
    [](Ref ref) -> std::shared_ptr<LocationGroupRepository> {
        // The lambda captures nothing, which lets the provider be a compile-time constant.
        return std::make_shared<LocationGroupRepositoryImpl>(ref);
    }};

} // namespace hv
