#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/add_modify_rendezvous_point_entity.h"
#include "model/entity/city.h"
#include "model/entity/prefecture.h"
#include "model/entity/rendezvous_point.h"
#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

// Saves the rendezvous-point form on the server: POST without a point id, else PATCH, with the ids of the
// attachments uploaded while picking them. The state is the point the server returned, loading while a request
// runs, or the failure (a form without base and a reply that does not decode included); it starts as data
// without a point. Disposed with its dialog (the dialog's overlay listens to it while the dialog is open), so a
// reply that comes after its dialog closed reaches no newer one.
class AddModifyRendezvousPointNotifier final : public RequestNotifier<std::optional<std::shared_ptr<RendezvousPoint>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyRendezvousPointNotifier)

public:
    explicit AddModifyRendezvousPointNotifier(Ref ref);
    ~AddModifyRendezvousPointNotifier() override;

    QCoro::Task<> didTapAddOrModifyButton(QList<QString> photoFileIds, QList<QString> pdfFileIds,
                                          std::optional<qint64> rendezvousPointId);
    QCoro::Task<> addRendezvousPoint(AddModifyRendezvousPointEntity entity);
    QCoro::Task<> modifyRendezvousPoint(AddModifyRendezvousPointEntity entity);

private:
    Ref _ref;
};

inline constexpr NotifierProvider<AddModifyRendezvousPointNotifier> addModifyRendezvousPointProvider{
    ProviderLifetime::autoDispose};

namespace add_modify_rendezvous_point_detail {
QCoro::Task<QList<QString>> fireHeadquartersOf(Ref ref, QString prefectureCode);
QList<std::shared_ptr<Prefecture>> readPrefectures(Ref ref);
std::optional<QList<std::shared_ptr<City>>> readCities(Ref ref, QString prefectureCode);
} // namespace add_modify_rendezvous_point_detail

// The fire headquarters of a prefecture, in the server's order; a failure gives none (and a debug line).
inline constexpr FutureProviderFamily<QList<QString>, QString> fireHeadquartersListFromPrefecture{
    &add_modify_rendezvous_point_detail::fireHeadquartersOf, ProviderLifetime::autoDispose};

// The form's prefectures from the local database; none while they load or when they failed.
inline constexpr Provider<QList<std::shared_ptr<Prefecture>>> rendezvousPointFormPrefecturesProvider{
    &add_modify_rendezvous_point_detail::readPrefectures, ProviderLifetime::autoDispose};

// A prefecture's cities from the local database; none while they load, empty when they failed.
inline constexpr ProviderFamily<std::optional<QList<std::shared_ptr<City>>>, QString> rendezvousPointFormCitiesProvider{
    &add_modify_rendezvous_point_detail::readCities, ProviderLifetime::autoDispose};

} // namespace hv
