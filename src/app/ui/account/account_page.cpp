#include "ui/account/account_page.h"

#include <optional>

#include <QPointer>

#include "common/constant/dialog_action_type.h"
#include "common/constant/user_role.h"
#include "state/detach.h"
#include "ui/account/account_notifier.h"
#include "ui/account/add_account_page.h"
#include "ui/account/delete_account_page.h"
#include "ui/account/editing_account_page.h"
#include "ui/common/kit/admin_list_view.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QList<AdminRow> rowsOf(const QList<std::shared_ptr<User>> &users)
{
    QList<AdminRow> rows;
    rows.reserve(users.size());
    for (const std::shared_ptr<User> &user : users) {
        const UserRole role = user->authority();
        rows.append(AdminRow{
            .cells = {user->userId, user->companyId, label(role).toString(),
                      user->accountAttribute ? user->accountAttribute->accountAttributeName : u"-"_s},
            .canDelete = role != UserRole::systemAdmin,
        });
    }
    return rows;
}

} // namespace

AccountPage::AccountPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _list(new AdminListView(u"アカウント管理"_s, {{.title = u"ユーザーID"_s, .key = u"userId"_s},
                                                    {.title = u"カンパニーID"_s, .key = u"companyId"_s},
                                                    {.title = u"権限"_s, .key = u"role"_s},
                                                    {.title = u"属性名"_s, .key = u"attributeName"_s}}))
{
    setObjectName(u"accountPage"_s);
    _list->setListName(u"listView"_s);
    _list->setRowButtonNames(u"tapEditButton"_s, u"deleteButton"_s, false);
    _list->bindRecords(
        container, accountNotifierProvider, &rowsOf, [this] { reload(); },
        [this](const std::shared_ptr<User> &user) { detach(editAccount(user)); },
        [this](const std::shared_ptr<User> &user) { detach(deleteAccount(user)); });
    connect(_list, &AdminListView::registerClicked, this, [this] { detach(registerAccount()); });
    RowMenuBar::frame(this, container, _list, u"アカウント管理"_s);
}

AccountPage::~AccountPage() = default;

void AccountPage::reload()
{
    detach(_container.notifier(accountNotifierProvider).fetchUsers());
}

QCoro::Task<> AccountPage::registerAccount()
{
    const QPointer<AccountPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const std::optional<DialogActionType> result = co_await AddAccountPage::open(*navigator, _container);
    if (self && result == DialogActionType::add) {
        reload();
    }
}

QCoro::Task<> AccountPage::editAccount(std::shared_ptr<const User> user)
{
    const QPointer<AccountPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const std::optional<DialogActionType> result =
        co_await EditingAccountPage::open(*navigator, _container, std::move(user));
    if (self && result == DialogActionType::modify) {
        reload();
    }
}

QCoro::Task<> AccountPage::deleteAccount(std::shared_ptr<const User> user)
{
    const QPointer<AccountPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    co_await DeleteAccountPage::open(*navigator, _container, std::move(user));
    // The deletion may have been partial, or refused after the link was gone: show what the server holds.
    if (self) {
        reload();
    }
}

} // namespace hv
