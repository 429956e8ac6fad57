/*
 * Confirms the deletion of one location group and starts the request for it. The constructor fills
 * the rows from the group and binds the dialog to deleteLocationGroupProvider, the provider on
 * which onDelete then starts the deletion. A refusal because the group is still in use is
 * explained by showRefusal in a list of the account attributes concerned.
 */
#include "ui/location_group/delete_location_group_page.h"

#include <utility>

#include "common/util/log.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/navigator.h"
#include "ui/location_group/delete_location_group_notifier.h"
#include "ui/location_group/location_group_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// A long member list is cut with an ellipsis; the group's form shows it whole.
constexpr int kMemberLines = 3;

} // namespace

// `group` must not be null, as the rows dereference it. They are built for the base class, which
// is initialised before _group, so the pointer is moved only after its last use here. The nullopt
// takes the place where the deletion dialog of a base passes its warning.
DeleteLocationGroupPage::DeleteLocationGroupPage(ProviderContainer &container, std::shared_ptr<LocationGroup> group)
    : DeleteConfirmDialog(
          u"拠点グループを削除"_s, u"以下の拠点グループを削除します。よろしいですか？"_s, std::nullopt,
          {DeleteConfirmRow{u"locationGroupName"_s, u"拠点グループ名"_s, group->locationGroupName},
           DeleteConfirmRow{u"groupTypeDisplayName"_s, u"グループ種別"_s, groupTypeDisplayName(*group)},
           DeleteConfirmRow{QString(), u"拠点リスト"_s, LocationGroupPage::memberNames(*group), kMemberLines}}),
      _container(container), _group(std::move(group))
{
    setObjectName(u"DeleteLocationGroupPage"_s);
    deleteButton()->setObjectName(u"deleteLocationGroupButtonKey"_s);
    // Has to be the provider that onDelete uses, or the dialog would not see the outcome of its
    // own request.
    bindRequest(container, deleteLocationGroupProvider);
    beforeDeletedClose([] { log.info(u"「拠点グループを削除」を閉じる"_s); });
}

DeleteLocationGroupPage::~DeleteLocationGroupPage() = default;

QCoro::Task<std::optional<DialogActionType>>
DeleteLocationGroupPage::open(Navigator &navigator, ProviderContainer &container, std::shared_ptr<LocationGroup> group)
{
    return navigator.push<DialogActionType>(new DeleteLocationGroupPage(container, std::move(group)),
                                            RouteOptions::dialog().withDismissable(false));
}

void DeleteLocationGroupPage::onDelete()
{
    log.info(u"「削除する」タップ → 拠点グループ削除API実行"_s);
    // Not awaited: the method returns at once and the bound request brings the result.
    detach(_container.notifier(deleteLocationGroupProvider).deleteLocationGroup(_group->locationGroupId));
}

// Handles a single kind of refusal. False tells the caller that nothing was shown for this
// failure; true that the list of names was opened.
bool DeleteLocationGroupPage::showRefusal(Navigator &navigator, const ApiFailure &failure)
{
    if (!failure.isRefusal(ApiErrorType::locationGroupReferenceExist)) {
        return false;
    }
    log.info(u"【Error】LocationGroupReferenceExist"_s);
    // Detached, so true is returned while the list is still open.
    detach(ListErrorPage::show(
        navigator,
        u"以下のアカウント属性にグループが紐づけられているため、\n削除できません。\n紐づいているアカウント属性を確認してください。"_s,
        failure.additionalInfoList(ApiErrorAdditionalInfoKey::accoutAttributeNames), false));
    return true;
}

} // namespace hv
