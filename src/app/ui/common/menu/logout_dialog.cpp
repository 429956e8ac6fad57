/*
 * Lays out a fixed-size confirmation with two buttons, centred vertically by a stretch above and
 * one below. Each button closes the dialog through the Navigator with its own DialogActionType,
 * which becomes the result for whoever pushed it.
 */
#include "ui/common/menu/logout_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QSize kLogoutDialogSize(480, 240);
constexpr int kLogoutDialogRadius = 8;
constexpr int kLogoutDialogButtonWidth = 160;
constexpr TextStyle kLogoutDialogDialogTitle{20, QFont::Bold};

} // namespace

LogoutDialog::LogoutDialog(QWidget *parent) : AlertDialog(kLogoutDialogRadius, parent)
{
    setObjectName(u"InitialState"_s);
    setFixedSize(kLogoutDialogSize);
    column()->addStretch();
    addText(u"ログアウト"_s, kLogoutDialogDialogTitle);
    addText(u"ログアウトします。よろしいですか？"_s, AppStyle::kBody);
    QHBoxLayout *buttons = addButtonRow();
    column()->addStretch();

    // The Navigator is looked up at the click, because the dialog is constructed before it is
    // pushed. Without one the click does nothing.
    const auto closeWith = [this](DialogActionType action) {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, action);
        }
    };
    auto *confirm = new GradientButton(u"ログアウトする"_s, kLogoutDialogButtonWidth);
    confirm->setObjectName(u"logoutConfirm"_s);
    // closeWith is copied into the slot, since the local ends with the constructor.
    connect(confirm, &QAbstractButton::clicked, this, [closeWith] { closeWith(DialogActionType::logout); });
    buttons->addWidget(confirm);

    auto *cancel = new OutlinedButton(u"キャンセル"_s, AppStyle::blackFontButton(), AppStyle::kButtonLabel);
    cancel->setObjectName(u"logoutCancel"_s);
    connect(cancel, &QAbstractButton::clicked, this, [closeWith] { closeWith(DialogActionType::cancel); });
    buttons->addWidget(cancel);
}

LogoutDialog::~LogoutDialog() = default;

QSize LogoutDialog::sizeHint() const
{
    // Matches the fixed size, so a host that asks for the hint gets 480 x 240.
    return kLogoutDialogSize;
}

} // namespace hv
