#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/user.h"

namespace hv {

class ManagementListView;
class ProviderContainer;

// The accounts of the company (アカウント管理): user ID, company ID, role and attribute, with the ways to
// register, change and delete an account. A system administrator's row offers no deletion. The list is
// fetched again after a registration or a change, and after every deletion dialog, whatever it ended with.
class AccountPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountPage)

public:
    explicit AccountPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~AccountPage() override;

private:
    QCoro::Task<> registerAccount();
    QCoro::Task<> editAccount(std::shared_ptr<const User> user);
    QCoro::Task<> deleteAccount(std::shared_ptr<const User> user);
    void reload();

    ProviderContainer &_container;
    ManagementListView *_list;
    // The rows as shown, to map a row back to its account.
};

} // namespace hv
