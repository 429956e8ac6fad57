#pragma once

#include <memory>
#include <optional>

#include "model/entity/editing_location_entity.h"
#include "model/entity/location.h"
#include "model/entity/prefecture.h"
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
    TextController *latitudeDegEditController() const { return _latitudeDeg; }
    TextController *latitudeMinEditController() const { return _latitudeMin; }
    TextController *latitudeSecEditController() const { return _latitudeSec; }
    TextController *longitudeDegEditController() const { return _longitudeDeg; }
    TextController *longitudeMinEditController() const { return _longitudeMin; }
    TextController *longitudeSecEditController() const { return _longitudeSec; }
    TextController *majorManagementCodeEditController() const { return _majorCode; }
    TextController *subManagementCodeEditController() const { return _subCode; }
    TextController *flightSpeedEditController() const { return _flightSpeed; }
    FocusNode *latitudeDegFocusNode() const { return _latitudeDegFocus; }
    FocusNode *latitudeMinFocusNode() const { return _latitudeMinFocus; }
    FocusNode *latitudeSecFocusNode() const { return _latitudeSecFocus; }
    FocusNode *longitudeDegFocusNode() const { return _longitudeDegFocus; }
    FocusNode *longitudeMinFocusNode() const { return _longitudeMinFocus; }
    FocusNode *longitudeSecFocusNode() const { return _longitudeSecFocus; }
    FocusNode *flightSpeedFocusNode() const { return _flightSpeedFocus; }

    [[nodiscard]] static bool isReadyToSend(const EditingLocationEntity &entity);

private:
    using TextField = std::optional<QString> EditingLocationEntity::*;
    using NumberField = std::optional<qint64> EditingLocationEntity::*;

    TextController *textBox(TextField field);
    TextController *coordinateBox(NumberField field);
    TextController *flightSpeedBox();
    FocusNode *rangeNode(TextController *box, NumberField field, qint64 lowest, qint64 belowHighest);
    void updateState(EditingLocationEntity entity);

    TextController *_name;
    TextController *_hospital;
    TextController *_latitudeDeg;
    TextController *_latitudeMin;
    TextController *_latitudeSec;
    TextController *_longitudeDeg;
    TextController *_longitudeMin;
    TextController *_longitudeSec;
    TextController *_majorCode;
    TextController *_subCode;
    TextController *_flightSpeed;
    FocusNode *_latitudeDegFocus;
    FocusNode *_latitudeMinFocus;
    FocusNode *_latitudeSecFocus;
    FocusNode *_longitudeDegFocus;
    FocusNode *_longitudeMinFocus;
    FocusNode *_longitudeSecFocus;
    FocusNode *_flightSpeedFocus;
};

// The form of the base list's dialogs; the list page keeps it for as long as it is shown.
inline constexpr NotifierProvider<EditingLocationNotifier> editingLocationProvider{ProviderLifetime::autoDispose};

} // namespace hv
