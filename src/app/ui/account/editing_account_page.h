#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/account/add_account_page.h"

namespace hv {

// The change of one account (アカウントを編集): the user ID fixed, the passwords optional unless a system
// administrator is edited (whose role and attribute cannot change). The role, then the attribute, are shown
// once the dialog stands; done needs a change. Closes with modify.
class EditingAccountPage final : public AddAccountPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditingAccountPage)

public:
    ~EditingAccountPage() override;

    [[nodiscard]] static EditingAccountPage *create(ProviderContainer &container, std::shared_ptr<const User> user);
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator, ProviderContainer &container,
                                                             std::shared_ptr<const User> user);

protected:
    QWidget *userIdField() override;
    void tapDoneButton() override;
    void bindRequest() override;

private:
    EditingAccountPage(ProviderContainer &container, std::shared_ptr<const User> user);
};

} // namespace hv
