#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/account_attribute.h"

namespace hv {

class ManagementListView;
class ProviderContainer;

// The account attributes of the company (アカウント属性管理): name, display group and cs group of each, with
// the dialogs that register, change and delete an attribute. The list is the shared attribute list; it is
// fetched again after a save and after any deletion dialog.
class AccountAttributePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAttributePage)

public:
    explicit AccountAttributePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~AccountAttributePage() override;

private:
    QCoro::Task<> add();
    QCoro::Task<> edit(AccountAttribute attribute);
    QCoro::Task<> remove(AccountAttribute attribute);
    void reload();

    ProviderContainer &_container;
    ManagementListView *_list;
};

} // namespace hv
