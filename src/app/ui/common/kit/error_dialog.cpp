/*
 * Shows an error message picked by type and reports which button closed it. The static show
 * creates the dialog and pushes it on a navigator; the buttons then go through closeWith, which
 * hands the action to the navigator that holds the dialog, and that action becomes the result of
 * the task show returned.
 */
#include "ui/common/kit/error_dialog.h"

#include <array>

#include <QHBoxLayout>

#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// In the order of ErrorDialogType.
constexpr std::array<const char16_t *, 7> kMessages{
    u"データの取得に失敗しました。\n再度読み込んでください。",
    u"データの記録に失敗しました。\nネットワークを確認して再試行してください。",
    u"オフラインです。ネットワークに接続してください。",
    u"アカウント属性の紐づけに失敗しました。編集ボタンから属性を紐づけ直してください。",
    u"アカウント削除に失敗しました。ネットワークを確認して再試行してください。\n"
    u"アカウントを引き続きご利用の場合、編集ボタンから属性を紐づけ直してください。",
    u"ファイルサイズが10MBを超えるためアップロードできません。",
    u"JPG形式ではないためアップロードできません。",
};

} // namespace

ErrorDialog::ErrorDialog(ErrorDialogType type, QWidget *parent) : AlertDialog(AppStyle::kAlertDialogRadius, parent)
{
    setObjectName(u"errorDialog"_s);
    addWarningImage();
    addText(message(type), AppStyle::kDialogMessage);
    QHBoxLayout *buttons = addButtonRow();
    // Decides both the extra button and the wording of the other one: beside a retry the second
    // button reads "キャンセル", alone it reads "閉じる". Its name and its action, close, are the same in
    // both cases.
    const bool withRetry = type == ErrorDialogType::errorWithRetry;
    if (withRetry) {
        auto *retry = new GradientButton(u"読み込む"_s, 160);
        retry->setObjectName(u"retryButton"_s);
        connect(retry, &QAbstractButton::clicked, this, [this] { closeWith(ErrorDialogActionType::retry); });
        buttons->addWidget(retry);
    }
    auto *close = new OutlinedButton(withRetry ? u"キャンセル"_s : u"閉じる"_s, AppStyle::blackFontButton(),
                                     AppStyle::kButtonLabel);
    close->setObjectName(u"closeButton"_s);
    connect(close, &QAbstractButton::clicked, this, [this] { closeWith(ErrorDialogActionType::close); });
    buttons->addWidget(close);
}

ErrorDialog::~ErrorDialog() = default;

QCoro::Task<std::optional<ErrorDialogActionType>> ErrorDialog::show(Navigator &navigator, ErrorDialogType type,
                                                                    bool dismissable)
{
    return navigator.push<ErrorDialogActionType>(new ErrorDialog(type),
                                                 RouteOptions::dialog().withDismissable(dismissable));
}

QString ErrorDialog::message(ErrorDialogType type)
{
    // The enum's value is the index into kMessages, so a new type needs its text at the same
    // position. A value of 7 or more makes at() throw std::out_of_range instead of reading past
    // the table.
    return QString::fromUtf16(kMessages.at(static_cast<std::size_t>(type)));
}

void ErrorDialog::closeWith(ErrorDialogActionType action)
{
    // Without a navigator around the dialog the press does nothing.
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, action);
    }
}

} // namespace hv
