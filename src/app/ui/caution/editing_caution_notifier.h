#pragma once

#include "model/entity/caution.h"
#include "model/entity/editing_caution_entity.h"
#include "state/form/coordinate_parts_controller.h"
#include "state/provider.h"

namespace hv {

class FocusNode;
class TextController;

// The caution form: the texts of its eight boxes and the focus of its six coordinate boxes, turned into the
// form's state on every change. The form is ready to send while it has a name (blanks count) and all six
// parts, the degrees of latitude from 20 to 46 and of longitude from 122 to 154; minutes and seconds are
// tested only by the coordinate boxes' range clearing. The remarks are read from their box when saving.
class EditingCautionNotifier final : public Notifier<EditingCautionEntity>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingCautionNotifier)

public:
    EditingCautionNotifier();
    ~EditingCautionNotifier() override;

    // Fills the boxes from the caution (a stored one, or one holding only the tapped position), then the state,
    // which is not ready until the next change.
    void setupEditingCaution(const Caution &caution);
    // Evaluates readiness again: an edit of the name or the remarks, a finished attachment pick or removal.
    void onUnnessesarryTextChanged();
    // Not ready until the next change, after a failed save.
    void disable();

    TextController *cautionNameEditController() const { return _cautionName; }
    TextController *remarksEditController() const { return _remarks; }
    // The six position boxes and their focus nodes, by part.
    [[nodiscard]] const CoordinatePartsController &coordinates() const { return *_coordinates; }

    [[nodiscard]] static bool isReadyToSend(const EditingCautionEntity &entity);

private:
    using Part = CoordinatePartsController::Part;

    void updateState(EditingCautionEntity entity);

    TextController *_cautionName;
    TextController *_remarks;
    CoordinatePartsController *_coordinates;
};

// Lives while the caution form shows.
inline constexpr NotifierProvider<EditingCautionNotifier> editingCautionProvider{ProviderLifetime::autoDispose};

} // namespace hv
