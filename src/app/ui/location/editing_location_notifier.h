#pragma once

#include <memory>
#include <optional>

#include "model/entity/editing_location_entity.h"
#include "model/entity/location.h"
#include "model/entity/prefecture.h"
#include "state/form/coordinate_parts_controller.h"
#include "state/provider.h"

namespace hv {

class FocusNode;
class TextController;

// The base form: its eleven boxes' texts and the focus of the seven number boxes, turned into the form's
// state on every change. Number boxes read as decimal integers (anything else, an overflow included, as
// nothing). A coordinate part or speed out of its range is dropped, and its box emptied, when its box gains
// or loses the focus; a flight speed of 0 empties its box at once. The form is ready to send only when every
// field is filled and the degrees are in range; filling it from a base leaves it not ready until the next
// edit, so a base saved unchanged is never sent.
class EditingLocationNotifier final : public Notifier<EditingLocationEntity>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingLocationNotifier)

public:
    EditingLocationNotifier();
    ~EditingLocationNotifier() override;

    // Fills every box from the base, or empties them all (the next save is then an add).
    void setupEditingLocation(const std::shared_ptr<const Location> &location);
    void onPrefectureChanged(const Prefecture &prefecture);
    // Not ready until the next edit, after a failed save.
    void disable();

    TextController *nameEditController() const { return _name; }
    TextController *hospitalEditController() const { return _hospital; }
    TextController *latitudeDegEditController() const { return _coordinates->box(Part::latitudeDeg); }
    TextController *latitudeMinEditController() const { return _coordinates->box(Part::latitudeMin); }
    TextController *latitudeSecEditController() const { return _coordinates->box(Part::latitudeSec); }
    TextController *longitudeDegEditController() const { return _coordinates->box(Part::longitudeDeg); }
    TextController *longitudeMinEditController() const { return _coordinates->box(Part::longitudeMin); }
    TextController *longitudeSecEditController() const { return _coordinates->box(Part::longitudeSec); }
    TextController *majorManagementCodeEditController() const { return _majorCode; }
    TextController *subManagementCodeEditController() const { return _subCode; }
    TextController *flightSpeedEditController() const { return _flightSpeed; }
    FocusNode *latitudeDegFocusNode() const { return _coordinates->focusNode(Part::latitudeDeg); }
    FocusNode *latitudeMinFocusNode() const { return _coordinates->focusNode(Part::latitudeMin); }
    FocusNode *latitudeSecFocusNode() const { return _coordinates->focusNode(Part::latitudeSec); }
    FocusNode *longitudeDegFocusNode() const { return _coordinates->focusNode(Part::longitudeDeg); }
    FocusNode *longitudeMinFocusNode() const { return _coordinates->focusNode(Part::longitudeMin); }
    FocusNode *longitudeSecFocusNode() const { return _coordinates->focusNode(Part::longitudeSec); }
    FocusNode *flightSpeedFocusNode() const { return _flightSpeedFocus; }

    [[nodiscard]] static bool isReadyToSend(const EditingLocationEntity &entity);

private:
    using Part = CoordinatePartsController::Part;
    using TextField = std::optional<QString> EditingLocationEntity::*;

    TextController *textBox(TextField field);
    TextController *flightSpeedBox();
    void updateState(EditingLocationEntity entity);

    TextController *_name;
    TextController *_hospital;
    CoordinatePartsController *_coordinates;
    TextController *_majorCode;
    TextController *_subCode;
    TextController *_flightSpeed;
    FocusNode *_flightSpeedFocus;
};

// The form of the base list's dialogs; the list page keeps it for as long as it is shown.
inline constexpr NotifierProvider<EditingLocationNotifier> editingLocationProvider{ProviderLifetime::autoDispose};

} // namespace hv
