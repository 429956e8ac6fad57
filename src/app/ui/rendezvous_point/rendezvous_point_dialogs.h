#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"
#include "state/provider.h"

namespace hv {

class Navigator;

// The ways from the management page into these dialogs, each a modal route nobody closes from outside; tests
// answer in their place.
struct RendezvousPointDialogs {
    using Result = QCoro::Task<std::optional<DialogActionType>>;

    std::function<Result(ProviderContainer &, Navigator &, std::shared_ptr<const RendezvousPoint>)> addModify;
    std::function<Result(ProviderContainer &, Navigator &, std::shared_ptr<const User>)> exportPoints;
    std::function<Result(ProviderContainer &, Navigator &)> upload;

    static RendezvousPointDialogs standard();
};

inline constexpr Provider<RendezvousPointDialogs> rendezvousPointDialogsProvider{
    [](Ref) { return RendezvousPointDialogs::standard(); }};

} // namespace hv
