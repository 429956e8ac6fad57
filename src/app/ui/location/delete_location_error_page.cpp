/*
 * Builds a warning dialog that names the account attribute tied to a location, and lets a caller
 * wait until it is closed. The constructor stacks the image, the message, the name and the button.
 * show() opens the dialog and suspends until its route ends.
 */
#include "ui/location/delete_location_error_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/common/elided_label.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

DeleteLocationErrorPage::DeleteLocationErrorPage(const QString &accountAttributeName, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent)
{
    setObjectName(u"deleteLocationErrorPage"_s);
    addWarningImage();
    addText(u"以下のアカウント属性に拠点が紐づけられているため、\n削除できません。\n"
            "紐づいているアカウント属性を確認してください。"_s,
            AppStyle::kDialogMessage);
    auto *name = new ElidedLabel(accountAttributeName, AppStyle::kBody, 1, AppStyle::kAlertDialogMaxTextWidth);
    name->setObjectName(u"accountAttributeName"_s);
    column()->addWidget(name, 0, Qt::AlignHCenter);
    QHBoxLayout *buttons = addButtonRow();
    auto *close = new OutlinedButton(u"閉じる"_s, AppStyle::blackFontButton(), AppStyle::kBodyBold);
    close->setObjectName(u"closeButtonKey"_s);
    connect(close, &OutlinedButton::clicked, this, [this] {
        // Looked up on the click, because show() constructs the page before it is in any route.
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this);
        }
    });
    buttons->addWidget(close);
}

DeleteLocationErrorPage::~DeleteLocationErrorPage() = default;

QCoro::Task<> DeleteLocationErrorPage::show(Navigator &navigator, const QString &accountAttributeName)
{
    // A QCoro task starts at once and both reference parameters are used before the wait, so the
    // caller's string need not outlive it.
    const RouteHandle route = navigator.open(new DeleteLocationErrorPage(accountAttributeName),
                                             RouteOptions::dialog().withDismissable(false));
    co_await route.result();
}

} // namespace hv
