#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/location.h"
#include "ui/common/kit/delete_confirm_dialog.h"

namespace hv {

class Navigator;
class ProviderContainer;

// The deletion of one base, with the warning that the server deletes its rendezvous points too. Closes with
// delete_ after the deletion and cancel on "キャンセル". The server refuses to leave a group of bases empty
// (the groups are listed) and to delete the base of an account attribute (DeleteLocationErrorPage names it).
class DeleteLocationPage final : public DeleteConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteLocationPage)

public:
    DeleteLocationPage(ProviderContainer &container, std::shared_ptr<const Location> location,
                       QWidget *parent = nullptr);
    ~DeleteLocationPage() override;

    // Shows the dialog, closed only by its own buttons, and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(ProviderContainer &container, Navigator &navigator,
                                                             std::shared_ptr<const Location> location);

protected:
    void onDelete() override;
    bool showRefusal(Navigator &navigator, const ApiFailure &failure) override;

private:
    ProviderContainer &_container;
    std::shared_ptr<const Location> _location;
};

} // namespace hv
