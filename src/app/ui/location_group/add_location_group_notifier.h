#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/editing_location_group_entity.h"
#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

class LocationGroupRepository;

// Registers a group. The state keeps the outcome of the last save (loading until the first); the form reads
// it when its own save has ended.
class AddLocationGroupNotifier final : public RequestNotifier<std::optional<EditingLocationGroupEntity>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddLocationGroupNotifier)

public:
    explicit AddLocationGroupNotifier(Ref ref);
    ~AddLocationGroupNotifier() override;

    // Sends the form's values, with isEditLocationGroupProvider up meanwhile; a kind left open goes out as false.
    QCoro::Task<> addLocationGroup(EditingLocationGroupEntity entity);

private:
    Ref _ref;
    std::shared_ptr<LocationGroupRepository> _repository;
};

// Disposed with the form that saves through it.
inline constexpr NotifierProvider<AddLocationGroupNotifier> addLocationGroupNotifierProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
