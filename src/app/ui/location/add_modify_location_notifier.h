#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/editing_location_entity.h"
#include "model/entity/location.h"
#include "model/entity/prefecture.h"
#include "state/async_value.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

class LocationRepository;

// Saves the base form on the server: an add when the form has no base id, else a change. The state is the
// stored base after a save, loading while a request runs, or the failure (a refusal, no reply, or a reply
// that does not decode); it starts as data without a base. Disposed with its dialog (the dialog's overlay
// listens to it while the dialog is open), so a reply that comes after its dialog closed reaches no newer one.
class AddModifyLocationNotifier final : public Notifier<AsyncValue<std::optional<std::shared_ptr<Location>>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyLocationNotifier)

public:
    explicit AddModifyLocationNotifier(Ref ref);
    ~AddModifyLocationNotifier() override;

    QCoro::Task<> didTapAddOrModifyButton(EditingLocationEntity entity);
    QCoro::Task<> addLocation(EditingLocationEntity entity);
    QCoro::Task<> modifyLocation(EditingLocationEntity entity);

private:
    using Request = std::function<QCoro::Task<Result<std::shared_ptr<Location>>>(
        const std::shared_ptr<LocationRepository> &repository)>;

    QCoro::Task<> send(Request request);

    Ref _ref;
};

inline constexpr NotifierProvider<AddModifyLocationNotifier> addModifyLocationProvider{ProviderLifetime::autoDispose};

namespace add_modify_location_detail {
[[nodiscard]] QList<std::shared_ptr<Prefecture>> readPrefectures(Ref ref);
} // namespace add_modify_location_detail

// The prefectures of the local database in code order, for the dialog's dropdown: none until they are read
// and none when they cannot be read. Disposed with the dialog.
inline constexpr Provider<QList<std::shared_ptr<Prefecture>>> addModifyLocationPrefecturesProvider{
    &add_modify_location_detail::readPrefectures, ProviderLifetime::autoDispose};

// Shows the "name already in use" line under the name box; each dialog starts with it hidden.
inline constexpr StateProvider<bool> errorLocationAlreadyExistProvider{[](Ref) { return false; },
                                                                       ProviderLifetime::autoDispose};

} // namespace hv
