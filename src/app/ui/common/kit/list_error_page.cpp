/*
 * Stacks a warning image, the message, the number of texts, the texts joined into one elided label
 * and a close button in an alert box. show() opens the box as a dialog route and suspends its
 * caller until that route has a result.
 */
#include "ui/common/kit/list_error_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/common/elided_label.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

ListErrorPage::ListErrorPage(const QString &message, const QStringList &texts, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent)
{
    setObjectName(u"listErrorPage"_s);
    addWarningImage();
    addText(message, AppStyle::kBodyBold);
    addText(u"%1件"_s.arg(texts.size()), AppStyle::kBody);
    auto *items = new ElidedLabel(texts.join(u", "_s), AppStyle::kBody, 2, AppStyle::kAlertDialogMaxTextWidth);
    items->setObjectName(u"items"_s);
    column()->addWidget(items);
    auto *close = new OutlinedButton(u"閉じる"_s, AppStyle::blackFontButton(), AppStyle::kButtonLabel);
    close->setObjectName(u"closeButton"_s);
    connect(close, &QAbstractButton::clicked, this, [this] {
        // The navigator is looked up at the click, not in the constructor, because the box is
        // built before it is opened on one. Where the lookup finds none, the click does nothing.
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this);
        }
    });
    addButtonRow()->addWidget(close);
}

ListErrorPage::~ListErrorPage() = default;

QCoro::Task<> ListErrorPage::show(Navigator &navigator, const QString &message, const QStringList &texts,
                                  bool dismissable)
{
    const RouteHandle route =
        navigator.open(new ListErrorPage(message, texts), RouteOptions::dialog().withDismissable(dismissable));
    co_await route.result();
}

} // namespace hv
