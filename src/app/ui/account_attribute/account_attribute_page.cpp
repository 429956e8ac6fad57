#include "ui/account_attribute/account_attribute_page.h"

#include <utility>

#include <QPointer>

#include "common/constant/dialog_action_type.h"
#include "common/util/log.h"
#include "state/detach.h"
#include "ui/account_attribute/account_attribute_form_dialog.h"
#include "ui/account_attribute/account_attribute_notifier.h"
#include "ui/account_attribute/delete_account_attribute_page.h"
#include "ui/common/kit/admin_list_view.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QString groupName(const std::shared_ptr<LocationGroup> &group)
{
    return group ? group->locationGroupName : QString();
}

} // namespace

AccountAttributePage::AccountAttributePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _list(new AdminListView(u"アカウント属性管理"_s, {AdminColumn{.title = u"属性名/発着拠点"_s, .key = u"name"_s},
                                                        AdminColumn{.title = u"RP情報利用拠点"_s, .key = u"rpGroup"_s},
                                                        AdminColumn{.title = u"CS管理拠点"_s, .key = u"csGroup"_s}}))
{
    setObjectName(u"accountAttributePage"_s);
    _list->setListName(u"AccountAttributeListView"_s);
    _list->setRowNamePrefix(u"AccountAttributeRow"_s);
    _list->setRegisterButtonName(u"registerButton"_s);
    _list->setRowButtonNames(u"editButton"_s, u"deleteButton"_s, true);
    _list->bindRecords(
        container, accountAttributeProvider, &AccountAttributePage::rows, [this] { reload(); },
        [this](const AccountAttribute &attribute) { detach(edit(attribute)); },
        [this](const AccountAttribute &attribute) { detach(remove(attribute)); });
    connect(_list, &AdminListView::registerClicked, this, [this] { detach(add()); });
    RowMenuBar::frame(this, container, _list, u"アカウント属性管理"_s);
}

AccountAttributePage::~AccountAttributePage() = default;

QList<AdminRow> AccountAttributePage::rows(const QList<AccountAttribute> &attributes)
{
    QList<AdminRow> result;
    result.reserve(attributes.size());
    for (const AccountAttribute &attribute : attributes) {
        result.append(
            AdminRow{.cells = {attribute.accountAttributeName, groupName(attribute.rendezvousPointDisplayGroup),
                               groupName(attribute.csManagementGroup)}});
    }
    return result;
}

QCoro::Task<> AccountAttributePage::add()
{
    const QPointer<AccountAttributePage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    const std::optional<DialogActionType> result = co_await AccountAttributeFormDialog::open(*navigator, _container);
    if (self && result == DialogActionType::add) {
        log.debug(u"アカウント属性一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

QCoro::Task<> AccountAttributePage::edit(AccountAttribute attribute)
{
    const QPointer<AccountAttributePage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    const std::optional<DialogActionType> result =
        co_await AccountAttributeFormDialog::open(*navigator, _container, std::move(attribute));
    if (self && result == DialogActionType::modify) {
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
    co_await DeleteAccountAttributePage::open(*navigator, _container, std::move(attribute));
    if (self) {
        log.debug(u"アカウント属性一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

void AccountAttributePage::reload()
{
    detach(_container.notifier(accountAttributeProvider).fetch());
}

} // namespace hv
