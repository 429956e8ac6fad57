#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/account_attribute.h"
#include "ui/common/kit/delete_confirm_dialog.h"

namespace hv {

class Navigator;
class ProviderContainer;

// Confirms and deletes one account attribute. The server refuses while accounts hold the attribute; the
// dialog then lists their user IDs and stays open.
class DeleteAccountAttributePage final : public DeleteConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteAccountAttributePage)

public:
    DeleteAccountAttributePage(ProviderContainer &container, AccountAttribute attribute);
    ~DeleteAccountAttributePage() override;

    // Shows the dialog, closed only by its own buttons, and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator, ProviderContainer &container,
                                                             AccountAttribute attribute);

protected:
    void onDelete() override;
    bool showRefusal(Navigator &navigator, const ApiFailure &failure) override;

private:
    ProviderContainer &_container;
    AccountAttribute _attribute;
};

} // namespace hv
