/*
 * Confirms the deletion of one base and starts the request for it. The rows shown are built from
 * the base once, when the dialog is constructed. The constructor binds the dialog to
 * deleteLocationProvider, and onDelete starts the deletion on that same provider, so the two have
 * to name the same one. showRefusal turns two of the server's refusals into dialogs that explain
 * them.
 */
#include "ui/location/delete_location_page.h"

#include <utility>

#include "common/util/log.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/navigator.h"
#include "ui/location/delete_location_error_page.h"
#include "ui/location/delete_location_notifier.h"
#include "ui/location/location_texts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Blanks between the major and the sub code; the base list uses 4 for the same text.
constexpr int kDeleteLocationDialogBlanks = 6;

// An absent optional value becomes an empty text, so the dialog has the same six rows for every
// base.
QList<DeleteConfirmRow> deleteLocationRowsOf(const Location &location)
{
    return {
        {u"locationName"_s, u"拠点名"_s, location.locationName},
        {u"prefectureName"_s, u"都道府県"_s, location.prefectureName.value_or(QString())},
        {u"baseHospitalName"_s, u"基地病院等"_s, location.baseHospitalName.value_or(QString())},
        {QString(), u"基地情報（緯度経度）"_s, LocationTexts::coordinates(location)},
        {u"managementCode"_s, u"管理コード"_s, LocationTexts::managementCode(location, kDeleteLocationDialogBlanks)},
        {u"flightSpeed"_s, u"飛行速度（Kt）"_s, LocationTexts::flightSpeed(location)},
    };
}

} // namespace

// `location` must not be null: it is dereferenced for the rows. The base class is initialised
// before the members, so the rows are read before the pointer is moved into _location.
DeleteLocationPage::DeleteLocationPage(ProviderContainer &container, std::shared_ptr<const Location> location,
                                       QWidget *parent)
    : DeleteConfirmDialog(u"拠点を削除"_s, u"以下の拠点を削除します。よろしいですか？"_s,
                          u"拠点に紐づく全てのRPも削除されます"_s, deleteLocationRowsOf(*location), parent),
      _container(container), _location(std::move(location))
{
    setObjectName(u"deleteLocationPage"_s);
    bindRequest(container, deleteLocationProvider);
    beforeDeletedClose([] { log.info(u"「拠点を削除」を閉じる"_s); });
}

DeleteLocationPage::~DeleteLocationPage() = default;

QCoro::Task<std::optional<DialogActionType>>
DeleteLocationPage::open(ProviderContainer &container, Navigator &navigator, std::shared_ptr<const Location> location)
{
    return navigator.push<DialogActionType>(new DeleteLocationPage(container, std::move(location)),
                                            RouteOptions::dialog().withDismissable(false));
}

void DeleteLocationPage::onDelete()
{
    log.info(u"「削除する」タップ → 拠点削除API実行 locationId:"_s + QString::number(_location->locationId));
    // Not awaited here; the outcome reaches the dialog through the request bound in the
    // constructor.
    detach(_container.notifier(deleteLocationProvider).deleteLocation(_location->locationId));
}

// Returns true when it has shown a dialog for the failure, and false when the failure is neither
// of the two known refusals.
bool DeleteLocationPage::showRefusal(Navigator &navigator, const ApiFailure &failure)
{
    if (failure.isRefusal(ApiErrorType::insufficientNumberOfLocations)) {
        log.info(u"【Error】InsufficientNumberOfLocations"_s);
        detach(ListErrorPage::show(navigator,
                                   u"以下の拠点グループに紐づけられている拠点が0件になるため、\n削除できません。\n"
                                   "紐づいている拠点グループを確認してください。"_s,
                                   failure.additionalInfoList(ApiErrorAdditionalInfoKey::locationGroups), false));
        return true;
    }
    if (failure.isRefusal(ApiErrorType::accountAttributeReferenceExist)) {
        log.info(u"【Error】AccountAttributeReferenceExist"_s);
        detach(DeleteLocationErrorPage::show(navigator, failure.additionalInfo()));
        return true;
    }
    return false;
}

} // namespace hv
