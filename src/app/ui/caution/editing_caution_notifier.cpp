/*
 * Turns edits of the caution form's name and coordinate boxes into a new state and works out with
 * each whether the form can be sent. Such an edit goes through updateState, which sets the
 * readiness flag; filling the form and disabling it call setState directly and so bypass that
 * evaluation. The remarks box has no listener here.
 */
#include "ui/caution/editing_caution_notifier.h"

#include <utility>

#include "state/form/focus_node.h"
#include "state/form/text_controller.h"

namespace hv {

namespace {

using EditingCautionE = EditingCautionEntity;

} // namespace

EditingCautionNotifier::EditingCautionNotifier()
    : Notifier(EditingCautionEntity()), _cautionName(new TextController(this)), _remarks(new TextController(this)),
      _coordinates(new CoordinatePartsController(
          [this](Part part) { return state().*CoordinatePartsController::fieldOf<EditingCautionE>(part); },
          [this](Part part, std::optional<qint64> value) {
              updateState(state().copyWith(CoordinatePartsController::fieldOf<EditingCautionE>(part), value));
          },
          this))
{
    connect(_cautionName, &TextController::textChanged, this, [this] {
        // An empty box still differs from an absent name, so clearing it stores an empty string,
        // which isReadyToSend refuses as well.
        if (state().cautionName == std::optional<QString>(_cautionName->text())) {
            return;
        }
        updateState(state().copyWith(&EditingCautionE::cautionName, _cautionName->text()));
    });
}

EditingCautionNotifier::~EditingCautionNotifier() = default;

// The presence tests come first because the ranges dereference the optionals. Only whole degrees
// are compared: latitude 46 passes with any minutes, 47 fails even with zero.
bool EditingCautionNotifier::isReadyToSend(const EditingCautionEntity &e)
{
    // The name is not trimmed: blanks count as a name.
    return e.cautionName && !e.cautionName->isEmpty() && e.latitudeDeg && e.latitudeMin && e.latitudeSec &&
           e.longitudeDeg && e.longitudeMin && e.longitudeSec && *e.latitudeDeg >= 20 && *e.latitudeDeg < 47 &&
           *e.longitudeDeg >= 122 && *e.longitudeDeg < 155;
}

void EditingCautionNotifier::updateState(EditingCautionEntity entity)
{
    entity.isReadyToSend = isReadyToSend(entity);
    setState(std::move(entity));
}

void EditingCautionNotifier::setupEditingCaution(const Caution &caution)
{
    // Each text runs its box's listener, as typing it would; the state set last overrides what they made.
    _cautionName->setText(caution.cautionName.value_or(QString()));
    _coordinates->setTexts(caution.latitudeDms, caution.longitudeDms);
    _remarks->setText(caution.remarks.value_or(QString()));
    setState(EditingCautionEntity::fromCaution(caution));
}

void EditingCautionNotifier::onUnnessesarryTextChanged()
{
    updateState(state());
}

void EditingCautionNotifier::disable()
{
    // Going through updateState would set the flag again at once on a complete form.
    setState(state().copyWith(&EditingCautionE::isReadyToSend, false));
}

} // namespace hv
