/*
 * Builds the update prompt entirely in the constructor: warning image, message, then a button row
 * that depends on the AppVersion passed in. That version is not kept: its download address is
 * parsed into the update button's handler, and isOpenable judges it again at each press before the
 * shared opener gets it. The close button hands its result to whatever Navigator is found from the
 * dialog at that moment.
 */
#include "ui/login/version_up_dialog.h"

#include <QHBoxLayout>
#include <QUrl>

#include "common/constant/dialog_action_type.h"
#include "platform/url_opener.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kVersionUpDialogRadius = 8;
constexpr int kVersionUpDialogButtonWidth = 160;

bool isOpenable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") {
        return true;
    }
    const QString host = url.host().toLower();
    return scheme == u"http" && (host == u"127.0.0.1" || host == u"localhost" || host == u"::1");
}

} // namespace

VersionUpDialog::VersionUpDialog(const AppVersion &version, std::shared_ptr<UrlOpener> opener, QWidget *parent)
    : AlertDialog(kVersionUpDialogRadius, parent), _opener(std::move(opener))
{
    setObjectName(u"VersionUp"_s);
    addWarningImage();
    addText(u"アプリのバージョンが古くなっています。\n最新バージョンに更新してください。"_s, AppStyle::kDialogMessage);
    QHBoxLayout *buttons = addButtonRow();

    auto *update = new GradientButton(u"更新"_s, kVersionUpDialogButtonWidth);
    update->setObjectName(u"updateButton"_s);
    // The outcome of the opening is of no interest: the dialog stays either way.
    connect(update, &QAbstractButton::clicked, this, [this, url = QUrl(version.appDownloadUrl)] {
        if (isOpenable(url)) {
            (void)_opener->open(url);
        }
    });
    buttons->addWidget(update);

    if (version.mustUpdate != true) {
        auto *close = new OutlinedButton(u"閉じる"_s, AppStyle::blackFontButton(), AppStyle::kButtonLabel);
        close->setObjectName(u"CloseButton"_s);
        connect(close, &QAbstractButton::clicked, this, [this] {
            if (Navigator *navigator = Navigator::of(this)) {
                navigator->close(this, DialogActionType::cancel);
            }
        });
        buttons->addWidget(close);
    }
}

VersionUpDialog::~VersionUpDialog() = default;

} // namespace hv
