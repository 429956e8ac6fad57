/*
 * Fills the common delete dialog with one attribute's name and group names and supplies the two
 * steps particular to attributes. bindRequest() ties the dialog to the delete provider, and
 * onDelete() starts the request on that same provider. When the request fails because accounts
 * still use the attribute, showRefusal() opens a page with their user IDs; other failures are left
 * to the caller.
 */
#include "ui/account_attribute/delete_account_attribute_page.h"

#include <memory>
#include <utility>

#include "common/util/log.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/account_attribute/delete_account_attribute_notifier.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kContentWidth = 432;

QString deleteAccountAttributeGroupName(const std::shared_ptr<LocationGroup> &group)
{
    return group ? group->locationGroupName : QString();
}

} // namespace

// The base class is built before the members, so the rows read the attribute while it is still
// intact; only then is it moved into `_attribute`.
DeleteAccountAttributePage::DeleteAccountAttributePage(ProviderContainer &container, AccountAttribute attribute)
    : DeleteConfirmDialog(
          u"アカウント属性を削除"_s, u"以下のアカウント属性を削除します。よろしいですか？"_s, std::nullopt,
          {DeleteConfirmRow{u"accountAttributeName"_s, u"属性名/発着拠点"_s, attribute.accountAttributeName},
           DeleteConfirmRow{u"rendezvousPointDisplayGroup"_s, u"RP情報利用拠点"_s,
                            deleteAccountAttributeGroupName(attribute.rendezvousPointDisplayGroup)},
           DeleteConfirmRow{u"csManagementGroup"_s, u"CS管理拠点"_s,
                            deleteAccountAttributeGroupName(attribute.csManagementGroup)}},
          nullptr, kContentWidth),
      _container(container), _attribute(std::move(attribute))
{
    setObjectName(u"DeleteAccountAttributePage"_s);
    deleteButton()->setObjectName(u"deleteButton"_s);
    // This must be the provider that onDelete() uses, or the dialog would watch a request that
    // never runs.
    bindRequest(container, deleteAccountAttributeProvider);
    beforeDeletedClose([] { log.debug(u"「アカウント属性を削除」を閉じる"_s); });
}

DeleteAccountAttributePage::~DeleteAccountAttributePage() = default;

QCoro::Task<std::optional<DialogActionType>>
DeleteAccountAttributePage::open(Navigator &navigator, ProviderContainer &container, AccountAttribute attribute)
{
    return navigator.push<DialogActionType>(new DeleteAccountAttributePage(container, std::move(attribute)),
                                            RouteOptions::dialog().withDismissable(false));
}

void DeleteAccountAttributePage::onDelete()
{
    detach(_container.notifier(deleteAccountAttributeProvider).deleteAccountAttribute(_attribute.accountAttributeId));
}

bool DeleteAccountAttributePage::showRefusal(Navigator &navigator, const ApiFailure &failure)
{
    // Returning false tells the caller that this failure was not shown here.
    if (!failure.isRefusal(ApiErrorType::accountAttributeReferenceExist)) {
        return false;
    }
    log.info(u"【Error】AccountAttributeReferenceExist"_s);
    // The error page is not awaited, so this method returns true at once, without waiting for the
    // user to close that page.
    detach(ListErrorPage::show(
        navigator,
        u"以下のアカウントに属性が紐づけられているため、\n削除できません。\n紐づいているアカウントを確認してください。"_s,
        failure.additionalInfoList(ApiErrorAdditionalInfoKey::userIds), false));
    return true;
}

} // namespace hv
