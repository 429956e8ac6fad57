/*
 * Shows the accounts in a management list and runs the dialogs that change them. The list view is
 * bound to accountNotifierProvider and gets the cells, the reload and the row actions as
 * callbacks. Each action is a coroutine started without waiting: it opens one dialog, resumes when
 * that closes and then may call reload, whose fetch goes through the same notifier the list is
 * bound to.
 */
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
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The cells stand in the same order as the column keys passed to ManagementListView in the
// constructor; a change to one list needs the same change in the other.
QList<RecordColumn<User>> accountCells()
{
    using Column = RecordColumn<User>;
    return {Column::text(u"ユーザーID"_s, [](const User &user) { return user.userId; }),
            Column::text(u"カンパニーID"_s, [](const User &user) { return user.companyId; }),
            Column::text(u"権限"_s, [](const User &user) { return label(user.authority()).toString(); }),
            Column::text(u"属性名"_s, [](const User &user) {
                // An account without a link, or whose link names an unknown attribute, has no
                // attribute here and shows "-".
                return user.accountAttribute ? user.accountAttribute->accountAttributeName : u"-"_s;
            })};
}

} // namespace

AccountPage::AccountPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _list(new ManagementListView(
          u"アカウント管理"_s,
          {{.key = u"userId"_s}, {.key = u"companyId"_s}, {.key = u"role"_s}, {.key = u"attributeName"_s}}))
{
    setObjectName(u"accountPage"_s);
    _list->setListName(u"listView"_s);
    // A system administrator's row keeps "編集" but offers no "削除".
    _list->bindRecords(
        container, accountNotifierProvider, accountCells(), [this] { reload(); },
        [this](const std::shared_ptr<User> &user) { detach(editAccount(user)); },
        [this](const std::shared_ptr<User> &user) { detach(deleteAccount(user)); },
        [](const User &user) { return user.authority() != UserRole::systemAdmin; });
    connect(_list, &ManagementListView::registerClicked, this, [this] { detach(registerAccount()); });
    RowMenuBar::frame(this, container, _list, u"アカウント管理"_s);
}

AccountPage::~AccountPage() = default;

void AccountPage::reload()
{
    // Not waited for, so callers go on before the new list has arrived.
    detach(_container.notifier(accountNotifierProvider).fetchUsers());
}

QCoro::Task<> AccountPage::registerAccount()
{
    // The page may be destroyed while the dialog is open. The pointer then turns null, and it is
    // tested first after the wait, before any member is touched.
    const QPointer<AccountPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // Taken before the dialog opens and asked after it closes; it lives in the coroutine frame, so
    // asking it does not go through _list.
    const ManagementListView::AfterDialog after = _list->afterDialog();
    const std::optional<DialogActionType> result = co_await AddAccountPage::open(*navigator, _container);
    // A dialog that ends without a result gives an empty optional, which equals no action, so
    // nothing is fetched.
    if (self && result == DialogActionType::add && after.mayReload()) {
        reload();
    }
}

// The account is passed as a shared pointer by value, so it stays alive in the coroutine even if a
// reload replaces the rows meanwhile.
QCoro::Task<> AccountPage::editAccount(std::shared_ptr<const User> user)
{
    const QPointer<AccountPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const ManagementListView::AfterDialog after = _list->afterDialog();
    const std::optional<DialogActionType> result =
        co_await EditingAccountPage::open(*navigator, _container, std::move(user));
    if (self && result == DialogActionType::modify && after.mayReload()) {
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
    const ManagementListView::AfterDialog after = _list->afterDialog();
    // The dialog's result is dropped on purpose: unlike the other two actions, the reload below
    // does not depend on it.
    co_await DeleteAccountPage::open(*navigator, _container, std::move(user));
    // The deletion may have been partial, or refused after the link was gone: show what the server holds.
    if (self && after.mayReload()) {
        reload();
    }
}

} // namespace hv
