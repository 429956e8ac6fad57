#pragma once

#include <array>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/location_group.h"
#include "state/provider_element.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/location_group/location_group_form_notifier.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace hv {

class ApiFailure;
class BoundDropdown;
class Navigator;
class ProviderContainer;

// The form that registers a location group (AddLocationGroupPage) or changes one (EditingLocationGroupPage):
// the name, the two kinds, the bases as chips under the base box, and the save behind the busy overlay. The base box
// never shows a value: it offers every base of the shared base list not chosen yet, and goes back to its hint after
// a pick.
// Closes with add, modify or cancel; a refused save keeps the form open with its input.
class LocationGroupFormDialog : public FormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationGroupFormDialog)

public:
    ~LocationGroupFormDialog() override;

    // Shows the register form, or the edit form of `group`, closed only by its own buttons, and yields what
    // it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator, ProviderContainer &container,
                                                             std::shared_ptr<LocationGroup> group = nullptr);

    [[nodiscard]] bool isEditing() const { return _group != nullptr; }
    [[nodiscard]] LocationGroupFormNotifier &form() const;
    [[nodiscard]] BoundDropdown *picker() const { return _picker; }

protected:
    LocationGroupFormDialog(ProviderContainer &container, std::shared_ptr<LocationGroup> group);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *kindRow(int kind);
    void render(const LocationGroupFormState &state);
    void showChips(const LocationGroupFormState &state);
    void showBases(const QList<std::shared_ptr<Location>> &chosen);
    void tapDoneButton();
    // The refusal or failure of a save, with the form still open.
    void showSaveError(const ApiFailure &failure);
    void cancel();

    ProviderContainer &_container;
    std::shared_ptr<LocationGroup> _group;
    ProviderSubscription _formLink;
    QLineEdit *_name;
    QLabel *_nameTaken;
    std::array<QCheckBox *, 2> _kindBoxes{};
    std::array<QLabel *, 2> _kindLabels{};
    BoundDropdown *_picker;
    QList<std::shared_ptr<Location>> _allLocations;
    // The bases the box offers, in its order.
    QList<std::shared_ptr<Location>> _offered;
    QWidget *_chips;
    QList<std::shared_ptr<Location>> _shownChips;
    bool _shownOnce = false;
};

// The register form.
class AddLocationGroupPage final : public LocationGroupFormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddLocationGroupPage)

public:
    explicit AddLocationGroupPage(ProviderContainer &container);
    ~AddLocationGroupPage() override;
};

// The edit form of one group.
class EditingLocationGroupPage final : public LocationGroupFormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingLocationGroupPage)

public:
    EditingLocationGroupPage(ProviderContainer &container, std::shared_ptr<LocationGroup> group);
    ~EditingLocationGroupPage() override;
};

} // namespace hv
