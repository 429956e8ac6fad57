/*
 * Builds the two confirmation dialogs for deleting rendezvous points and starts the matching
 * request when the delete button calls onDelete. Each constructor binds its dialog to a notifier's
 * provider, and onDelete only launches that notifier's coroutine without waiting, so the outcome
 * comes back through the binding and not through a return value. The bulk dialog also hands the
 * binding a step that looks through the reply and lists the points the server kept.
 */
#include "ui/rendezvous_point/delete_rendezvous_point_page.h"

#include <utility>

#include <QPointer>

#include "common/util/log.h"
#include "state/detach.h"
#include "ui/common/kit/list_error_page.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/delete_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_texts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kDeleteRpDialogBlanks = 6;

// A missing value becomes an empty text, so the dialog has the same five rows for each point.
QList<DeleteConfirmRow> deleteRpRowsOf(const RendezvousPoint &point)
{
    return {
        {u"managementCode"_s, u"管理コード"_s, RendezvousPointTexts::managementCode(point, kDeleteRpDialogBlanks)},
        {u"gpsNumber"_s, u"GPS番号"_s, point.gpsNumber.value_or(QString())},
        {u"mapPage"_s, u"地図ページ"_s, point.mapPage.value_or(QString())},
        {u"rendezvousPointName"_s, u"RP名称"_s, point.rendezvousPointName.value_or(QString()), 2},
        {u"rendezvousPointStatus"_s, u"ステータス"_s, RendezvousPointTexts::status(point)},
    };
}

RouteOptions dialogRoute()
{
    return RouteOptions::dialog().withDismissable(false);
}

} // namespace

// The base class is initialised before the members, so the rows are read from *point while it
// still holds the object; only then is it moved into _point. The body must use _point, as the
// parameter is empty by then.
DeleteRendezvousPointPage::DeleteRendezvousPointPage(ProviderContainer &container,
                                                     std::shared_ptr<const RendezvousPoint> point, QWidget *parent)
    : DeleteConfirmDialog(u"RPを削除"_s, u"以下のRPを削除します。よろしいですか？"_s, std::nullopt,
                          deleteRpRowsOf(*point), parent),
      _container(container), _point(std::move(point))
{
    setObjectName(u"deleteRendezvousPointPage"_s);
    bindRequest(container, deleteRendezvousPointProvider);
    beforeDeletedClose([] { log.debug(u"「RPを削除」を閉じる"_s); });
    logFailuresAsErrors();
}

DeleteRendezvousPointPage::~DeleteRendezvousPointPage() = default;

// The coroutine's result is whatever the route is closed with, or nullopt if it ends without a
// value.
QCoro::Task<std::optional<DialogActionType>>
DeleteRendezvousPointPage::open(ProviderContainer &container, Navigator &navigator,
                                std::shared_ptr<const RendezvousPoint> point)
{
    return navigator.push<DialogActionType>(new DeleteRendezvousPointPage(container, std::move(point)), dialogRoute());
}

void DeleteRendezvousPointPage::onDelete()
{
    // A point without an id cannot be named to the server, so the tap sends nothing and the dialog
    // stays as it is.
    if (!_point->rendezvousPointId) {
        return;
    }
    const qint64 id = *_point->rendezvousPointId;
    log.debug(u"「削除する」タップ → RP削除API実行 rendezvousPointId:"_s + QString::number(id));
    detach(_container.notifier(deleteRendezvousPointProvider).deleteRendezvousPoint(id));
}

// `shown` serves only to turn failed ids into GPS numbers afterwards; what gets deleted is decided
// by `ids` alone.
MultiDeleteRendezvousPointPage::MultiDeleteRendezvousPointPage(ProviderContainer &container, QList<qint64> ids,
                                                               QList<std::shared_ptr<RendezvousPoint>> shown,
                                                               QWidget *parent)
    : DeleteConfirmDialog(u"RPを一括削除"_s, QString(),
                          u"RP管理画面で選択された\n全てのRPを削除します\nよろしいですか？"_s, {}, parent),
      _container(container), _ids(std::move(ids)), _shown(std::move(shown))
{
    setObjectName(u"multiDeleteRendezvousPointPage"_s);
    // The callback captures this, and listFailures is a member coroutine, so both rely on the
    // dialog being there while the reply is handled.
    bindRequest(
        container, multiDeleteRendezvousPointProvider,
        [this](const std::optional<ApiBulkDeleteRendezvousPointsResult> &reply) { return listFailures(reply); });
    logFailuresAsErrors();
}

MultiDeleteRendezvousPointPage::~MultiDeleteRendezvousPointPage() = default;

QCoro::Task<std::optional<DialogActionType>>
MultiDeleteRendezvousPointPage::open(ProviderContainer &container, Navigator &navigator, QList<qint64> ids,
                                     QList<std::shared_ptr<RendezvousPoint>> shown)
{
    return navigator.push<DialogActionType>(
        new MultiDeleteRendezvousPointPage(container, std::move(ids), std::move(shown)), dialogRoute());
}

void MultiDeleteRendezvousPointPage::onDelete()
{
    // With no ids there is nothing to ask of the server, so no request starts.
    if (_ids.isEmpty()) {
        return;
    }
    // The ids are copied into the call, so _ids keeps its content and another tap after a failed
    // request sends the same list.
    detach(_container.notifier(multiDeleteRendezvousPointProvider).multiDeleteRendezvousPoint(_ids));
}

// Takes the reply by value, since a coroutine's reference parameter could dangle once it suspends.
// Ids are listed in the reply's order. If failure is {7, 9} and the rows hold 7 with GPS number
// "123" but not 9, the list reads "123", "9".
QCoro::Task<> MultiDeleteRendezvousPointPage::listFailures(std::optional<ApiBulkDeleteRendezvousPointsResult> reply)
{
    if (!reply || reply->failure.isEmpty()) {
        co_return;
    }
    QStringList gpsNumbers;
    for (const qint64 id : reply->failure) {
        // By its GPS number; a point not on the page, or one without a number, by its id.
        QString text = QString::number(id);
        for (const std::shared_ptr<RendezvousPoint> &point : std::as_const(_shown)) {
            if (point->rendezvousPointId == id) {
                if (const QString gps = point->gpsNumber.value_or(QString()); !gps.isEmpty()) {
                    text = gps;
                }
                // Stops at the first row with this id even when it has no GPS number; text then
                // still holds the id.
                break;
            }
        }
        gpsNumbers << text;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    log.info(u"一括削除できなかったRPを表示"_s);
    // Left open: the dialog closes beneath it, so the page reloads behind the list.
    detach(ListErrorPage::show(*navigator, u"次のRPは削除できませんでした。"_s, gpsNumbers, false));
}

} // namespace hv
