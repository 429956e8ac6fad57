#pragma once

#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

class LocationGroupRepository;

// Deletes one group; data (without content) when done, or the refusal as the error.
class DeleteLocationGroupNotifier final : public RequestNotifier<std::monostate>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteLocationGroupNotifier)

public:
    explicit DeleteLocationGroupNotifier(Ref ref);
    ~DeleteLocationGroupNotifier() override;

    QCoro::Task<> deleteLocationGroup(qint64 locationGroupId);

private:
    std::shared_ptr<LocationGroupRepository> _repository;
};

// Lives while its dialog is open.
inline constexpr NotifierProvider<DeleteLocationGroupNotifier> deleteLocationGroupProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
