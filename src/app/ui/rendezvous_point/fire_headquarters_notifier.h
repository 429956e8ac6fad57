#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "model/entity/fire_headquarters.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// The fire headquarters of the base chosen in the rendezvous-point search: data without a list at first,
// loading while a base's list loads, then the list or the error. Only the newest load publishes, so the list
// of an earlier base never replaces the chosen one's.
class FireHeadquartersNotifier final : public Notifier<AsyncValue<std::optional<FireHeadquarters>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FireHeadquartersNotifier)

public:
    explicit FireHeadquartersNotifier(Ref ref);
    ~FireHeadquartersNotifier() override;

    QCoro::Task<> fetchFireHeadquarters(qint64 locationId);

private:
    Ref _ref;
    quint64 _generation = 0;
};

// Lives for the whole run: a reopened page finds the last list.
inline constexpr NotifierProvider<FireHeadquartersNotifier> fireHeadquartersNotifierProvider;

} // namespace hv
