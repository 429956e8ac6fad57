/*
 * Shows the shared attribute list as a three-column table and runs the dialogs opened from it. The
 * constructor binds the list view to the provider and routes its register, edit and delete actions
 * to three detached coroutines. Each of them opens a dialog, waits for it to close, and then calls
 * reload() if the page still exists and the list view's after-dialog check allows it. The reload
 * goes through the provider's notifier, so the new rows come back along the binding and not from
 * the coroutine.
 */
#include "ui/account_attribute/account_attribute_page.h"

#include <utility>

#include <QPointer>

#include "common/constant/dialog_action_type.h"
#include "common/util/log.h"
#include "state/detach.h"
#include "ui/account_attribute/account_attribute_form_dialog.h"
#include "ui/account_attribute/account_attribute_notifier.h"
#include "ui/account_attribute/delete_account_attribute_page.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QString accountAttributeGroupName(const std::shared_ptr<LocationGroup> &group)
{
    // An attribute may have no group; the null pointer then gives an empty cell.
    return group ? group->locationGroupName : QString();
}

// Its name and its two groups' names (empty for none).
QList<RecordColumn<AccountAttribute>> accountAttributeColumns()
{
    using Column = RecordColumn<AccountAttribute>;
    // The columns stand in the same order as the name, rpGroup and csGroup keys given to the list
    // view in the constructor, so change both together.
    return {Column::text(u"属性名/発着拠点"_s,
                         [](const AccountAttribute &attribute) { return attribute.accountAttributeName; }),
            Column::text(u"RP情報利用拠点"_s,
                         [](const AccountAttribute &attribute) {
                             return accountAttributeGroupName(attribute.rendezvousPointDisplayGroup);
                         }),
            Column::text(u"CS管理拠点"_s, [](const AccountAttribute &attribute) {
                return accountAttributeGroupName(attribute.csManagementGroup);
            })};
}

} // namespace

AccountAttributePage::AccountAttributePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _list(new ManagementListView(u"アカウント属性管理"_s,
                                   {{.key = u"name"_s}, {.key = u"rpGroup"_s}, {.key = u"csGroup"_s}}))
{
    setObjectName(u"accountAttributePage"_s);
    _list->setListName(u"AccountAttributeListView"_s);
    _list->setRowsName(u"AccountAttributeListViewCollumn"_s);
    _list->setRegisterButtonName(u"registerButton"_s);
    _list->setRowButtonNames(u"editButton"_s, u"deleteButton"_s);
    // Each callback captures the page and starts a coroutine without waiting for it, so the click
    // handler returns while the dialog is still open.
    _list->bindRecords(
        container, accountAttributeProvider, accountAttributeColumns(), [this] { reload(); },
        [this](const AccountAttribute &attribute) { detach(edit(attribute)); },
        [this](const AccountAttribute &attribute) { detach(remove(attribute)); });
    connect(_list, &ManagementListView::registerClicked, this, [this] { detach(add()); });
    RowMenuBar::frame(this, container, _list, u"アカウント属性管理"_s);
}

AccountAttributePage::~AccountAttributePage() = default;

QCoro::Task<> AccountAttributePage::add()
{
    // The page can be destroyed while the dialog is open. The guard is taken before the first
    // suspension, because `this` can't be relied on afterwards.
    const QPointer<AccountAttributePage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    const ManagementListView::AfterDialog after = _list->afterDialog();
    const std::optional<DialogActionType> result = co_await AccountAttributeFormDialog::open(*navigator, _container);
    // `self` is tested first, so nothing of a destroyed page is touched. A dialog closed without a
    // result yields nullopt, which is unequal to add and leaves the list as it is.
    if (self && result == DialogActionType::add && after.mayReload()) {
        log.debug(u"アカウント属性一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

// The attribute is taken by value because the callback passes a reference to a row; the coroutine
// keeps its own copy while it is suspended.
QCoro::Task<> AccountAttributePage::edit(AccountAttribute attribute)
{
    const QPointer<AccountAttributePage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    const ManagementListView::AfterDialog after = _list->afterDialog();
    const std::optional<DialogActionType> result =
        co_await AccountAttributeFormDialog::open(*navigator, _container, std::move(attribute));
    // Only a saved change reloads: a result of modify does, while nullopt or another action does
    // not.
    if (self && result == DialogActionType::modify && after.mayReload()) {
        log.debug(u"アカウント属性一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

QCoro::Task<> AccountAttributePage::remove(AccountAttribute attribute)
{
    const QPointer<AccountAttributePage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    // Whatever the dialog closed with: a refusal may have come with changes made elsewhere.
    const ManagementListView::AfterDialog after = _list->afterDialog();
    // The result is dropped on purpose, so unlike add() and edit() the reload below does not
    // depend on it.
    co_await DeleteAccountAttributePage::open(*navigator, _container, std::move(attribute));
    if (self && after.mayReload()) {
        log.debug(u"アカウント属性一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

void AccountAttributePage::reload()
{
    // Fetching through the shared notifier also refreshes the other watchers of this list.
    detach(_container.notifier(accountAttributeProvider).fetch());
}

} // namespace hv
