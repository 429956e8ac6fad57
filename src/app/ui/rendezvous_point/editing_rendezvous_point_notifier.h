#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "model/entity/add_modify_rendezvous_point_entity.h"
#include "model/entity/city.h"
#include "model/entity/editing_rendezvous_point_entity.h"
#include "model/entity/location.h"
#include "model/entity/prefecture.h"
#include "model/entity/rendezvous_point.h"
#include "state/form/coordinate_parts_controller.h"
#include "state/provider.h"

namespace hv {

class FocusNode;
class TextController;

// The rendezvous-point form: the texts of its eighteen boxes and the focus of its six coordinate boxes, and the
// choices of its dropdowns, turned into the form's state on every change. The form is ready to send while it has
// a base, a name and a GPS number (not empty), a prefecture and a city, and all six coordinate parts with the
// degrees of latitude from 20 to 46 and of longitude from 122 to 154; minutes and seconds are tested only by the
// coordinate boxes' range clearing. The other texts are read from their boxes when saving.
class EditingRendezvousPointNotifier final : public Notifier<EditingRendezvousPointEntity>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingRendezvousPointNotifier)

public:
    // Reads the base list once: the offered bases and the prefill's base come from this snapshot. A list still
    // loading is waited for, and its first value is the snapshot.
    explicit EditingRendezvousPointNotifier(Ref ref);
    ~EditingRendezvousPointNotifier() override;

    // Fills the boxes from the point (each runs its listener, as typing would), then replaces the state: the
    // form is not ready until the next change. The base is found by the point's base name.
    void setupEditingRendezvousPoint(const std::shared_ptr<const RendezvousPoint> &point);
    void onLocationChanged(const std::shared_ptr<Location> &location);
    // Another prefecture clears the city and the fire headquarters.
    void onPrefectureChanged(const Prefecture &prefecture);
    void onCityChanged(const City &city);
    void onFireHeadquartersChanged(const QString &name);
    void onStatusChanged(RendezvousPointStatus status);
    void onTypeChanged(RendezvousPointType type);
    void onAdizChanged(Adiz adiz);
    void onBubbleBackgroundColorChanged(RendezvousPointBubbleBackgroundColor color);
    void onRegisterDateChanged(const QDateTime &date);
    // Evaluates readiness again: an edit of an optional box, a finished attachment pick or a chip removed.
    void onUnnessesarryTextChanged();
    // Not ready until the next change, after a failed save.
    void disable();
    void updateIsDuplicatedGpsNumber(bool duplicated);

    // The boxes' texts as they stand.
    [[nodiscard]] RendezvousPointFormTexts formTexts() const;
    // The body of a save; none without a base.
    [[nodiscard]] std::optional<AddModifyRendezvousPointEntity> body(QList<QString> vicinityPhotoFileIds,
                                                                     QList<QString> referenceFileIds) const;

    TextController *gpsNumberEditController() const { return _gpsNumber; }
    TextController *mapPageEditController() const { return _mapPage; }
    TextController *ownerEditController() const { return _owner; }
    TextController *phoneNumberEditController() const { return _phoneNumber; }
    TextController *rendezvousPointNameEditController() const { return _name; }
    TextController *rubiEditController() const { return _rubi; }
    TextController *adressEditController() const { return _address; }
    // The six position boxes and their focus nodes, by part.
    [[nodiscard]] const CoordinatePartsController &coordinates() const { return *_coordinates; }
    TextController *surfaceEditController() const { return _surface; }
    TextController *elevationEditController() const { return _elevation; }
    TextController *namingEditController() const { return _naming; }
    TextController *remarksEditController() const { return _remarks; }
    TextController *precautionsEditController() const { return _precautions; }

    [[nodiscard]] static bool isReadyToSend(const EditingRendezvousPointEntity &entity);

private:
    using Part = CoordinatePartsController::Part;
    using TextField = std::optional<QString> EditingRendezvousPointEntity::*;

    TextController *copiedBox(TextField field);
    void initLocations();
    // The first base of the list with that name; none without the list.
    [[nodiscard]] std::shared_ptr<Location> baseNamed(const QString &name) const;
    void updateState(EditingRendezvousPointEntity entity);

    Ref _ref;
    // The base list as it stood when the form opened, or as it first arrived after; none until then.
    std::optional<QList<std::shared_ptr<Location>>> _locationsProvider;
    // The base name of a point set up before the list arrived.
    std::optional<QString> _pendingBaseName;
    TextController *_gpsNumber;
    TextController *_mapPage;
    TextController *_owner;
    TextController *_phoneNumber;
    TextController *_name;
    TextController *_rubi;
    TextController *_address;
    CoordinatePartsController *_coordinates;
    TextController *_surface;
    TextController *_elevation;
    TextController *_naming;
    TextController *_remarks;
    TextController *_precautions;
};

// Lives while the rendezvous-point form shows.
inline constexpr NotifierProvider<EditingRendezvousPointNotifier> editingRendezvousPointProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
