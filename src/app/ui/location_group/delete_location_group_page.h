#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/location_group.h"
#include "ui/common/kit/delete_confirm_dialog.h"

namespace hv {

class Navigator;
class ProviderContainer;

// Confirms and deletes one location group. The server refuses while account attributes use the group; the
// dialog then lists their names and stays open.
class DeleteLocationGroupPage final : public DeleteConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteLocationGroupPage)

public:
    DeleteLocationGroupPage(ProviderContainer &container, std::shared_ptr<LocationGroup> group);
    ~DeleteLocationGroupPage() override;

    // Shows the dialog, closed only by its own buttons, and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator, ProviderContainer &container,
                                                             std::shared_ptr<LocationGroup> group);

protected:
    void onDelete() override;
    bool showRefusal(Navigator &navigator, const ApiFailure &failure) override;

private:
    ProviderContainer &_container;
    std::shared_ptr<LocationGroup> _group;
};

} // namespace hv
