/*
 * Fills a confirmation dialog with the caution's name and position and sends the deletion when the
 * user confirms. onDelete only starts the request; the dialog learns the outcome through
 * bindRequest, which the constructor ties to the same provider.
 */
#include "ui/caution/delete_caution_page.h"

#include <utility>

#include "common/extension/deg_min_sec_extension.h"
#include "common/util/log.h"
#include "state/detach.h"
#include "ui/caution/delete_caution_notifier.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Given to both rows; the position uses two lines, latitude above longitude.
constexpr int kValueLines = 2;

QString deleteCautionPositionText(const std::optional<DegMinSec> &position)
{
    return position ? DegMinSecExtension::toDisplayName(*position) : QString();
}

// Missing values leave their text empty but keep the row. With no latitude, the position is a line
// break followed by the longitude, which so stays on the second line.
QList<DeleteConfirmRow> deleteCautionRowsOf(const Caution &caution)
{
    return {
        {u"cautionName"_s, u"注意情報"_s, caution.cautionName.value_or(QString()), kValueLines},
        {u"cautionPosition"_s, u"緯度経度"_s,
         deleteCautionPositionText(caution.latitudeDms) + u'\n' + deleteCautionPositionText(caution.longitudeDms),
         kValueLines},
    };
}

} // namespace

// The rows are built for the base class, before the member initialiser moves the caution away.
DeleteCautionPage::DeleteCautionPage(ProviderContainer &container, std::shared_ptr<const Caution> caution,
                                     QWidget *parent)
    : DeleteConfirmDialog(u"注意情報を削除"_s, u"以下の注意情報を削除します。よろしいですか？"_s, std::nullopt,
                          deleteCautionRowsOf(*caution), parent),
      _container(container), _caution(std::move(caution))
{
    setObjectName(u"deleteCautionPage"_s);
    bindRequest(container, deleteCautionProvider);
    beforeDeletedClose([] { log.debug(u"「注意情報を削除」を閉じる"_s); });
    logFailuresAsErrors();
}

DeleteCautionPage::~DeleteCautionPage() = default;

QCoro::Task<std::optional<DialogActionType>> DeleteCautionPage::open(ProviderContainer &container, Navigator &navigator,
                                                                     std::shared_ptr<const Caution> caution)
{
    return navigator.push<DialogActionType>(new DeleteCautionPage(container, std::move(caution)),
                                            RouteOptions::dialog().withDismissable(false));
}

void DeleteCautionPage::onDelete()
{
    // Without an id there is nothing to name to the server, so the tap sends no request and this
    // method leaves the dialog open.
    if (!_caution->cautionId) {
        return;
    }
    log.info(u"「削除する」タップ → 注意情報削除API実行 cautionId:"_s + QString::number(*_caution->cautionId));
    detach(_container.notifier(deleteCautionProvider).deleteCaution(*_caution->cautionId));
}

} // namespace hv
