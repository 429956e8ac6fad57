#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/user.h"
#include "ui/common/kit/delete_confirm_dialog.h"

namespace hv {

class ApiFailure;
class Navigator;
class ProviderContainer;
class RequestOverlay;

// The confirmation of an account's deletion (アカウントを削除): user ID, role and attribute. It follows the
// deletion from its opening on: the busy overlay while it runs, closing with delete_ once the account is
// gone. When the user could not be removed after its link was, a dialog says so and the confirmation closes
// with delete_ too, so the list shows what the server holds; any other failure shows the generic error dialog
// and the confirmation stays for another try.
class DeleteAccountPage final : public DeleteConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteAccountPage)

public:
    DeleteAccountPage(ProviderContainer &container, std::shared_ptr<const User> user, QWidget *parent = nullptr);
    ~DeleteAccountPage() override;

    // Shows the dialog, closed only by its own buttons, and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator, ProviderContainer &container,
                                                             std::shared_ptr<const User> user);

protected:
    void onDelete() override;

private:
    void onFailed(const ApiFailure &failure);
    QCoro::Task<> showLinkGone();
    void closeWith(DialogActionType action);

    ProviderContainer &_container;
    std::shared_ptr<const User> _user;
    RequestOverlay *_request;
};

} // namespace hv
