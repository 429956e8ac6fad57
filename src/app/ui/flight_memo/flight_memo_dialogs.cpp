/*
 * Fills the two dialogs that ask before a deletion. Each adds its texts from top to bottom and
 * ends with the same pair of answer buttons. A click closes the dialog through its Navigator with
 * the answer; nothing is deleted here, so acting on it is up to whoever opened the dialog.
 */
#include "ui/flight_memo/flight_memo_dialogs.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/delete_button.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QSize kDestinationSize(480, 293);
constexpr int kFlightMemoDialogsWidth = 480;
constexpr int kFlightMemoDialogsRadius = 8;
constexpr int kFlightMemoDialogsButtonWidth = 160;
constexpr int kShownDates = 5;
constexpr TextStyle kFlightMemoDialogsDialogTitle{20, QFont::Bold};

// "削除する" and "キャンセル", each closing `dialog` with its answer.
void addAnswers(AlertDialog *dialog, QHBoxLayout *buttons)
{
    // Copied into both click handlers, so it outlives this function. It holds the bare dialog
    // pointer, which is sound because the dialog is also the connections' context and they end
    // with it. Without a navigator a click does nothing.
    const auto closeWith = [dialog](DialogActionType action) {
        if (Navigator *navigator = Navigator::of(dialog)) {
            navigator->close(dialog, action);
        }
    };
    auto *confirm = new DeleteButton;
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, [closeWith] { closeWith(DialogActionType::delete_); });
    buttons->addWidget(confirm);
    auto *cancel = new GradientButton(u"キャンセル"_s, kFlightMemoDialogsButtonWidth);
    cancel->setObjectName(u"cancel"_s);
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [closeWith] { closeWith(DialogActionType::cancel); });
    buttons->addWidget(cancel);
}

} // namespace

DeleteDestinationDialog::DeleteDestinationDialog(const Destination &destination, QWidget *parent)
    : AlertDialog(kFlightMemoDialogsRadius, parent)
{
    setObjectName(u"DeleteDestination"_s);
    setFixedSize(kDestinationSize);
    // The stretch here and the one after the buttons share the spare height, which centres the
    // content in the fixed 293 px.
    column()->addStretch();
    addText(u"目的地を削除"_s, kFlightMemoDialogsDialogTitle);
    addText(u"以下の目的地を削除します。よろしいですか？"_s, AppStyle::kBody);
    // The name gets a single line of 480 - 64 = 416 px, so a long one can't break the fixed
    // layout.
    column()->addWidget(
        new ElidedLabel(destination.rendezvousPointName, AppStyle::kBodyBold, 1, kFlightMemoDialogsWidth - 64), 0,
        Qt::AlignHCenter);
    addAnswers(this, addButtonRow());
    column()->addStretch();
}

DeleteDestinationDialog::~DeleteDestinationDialog() = default;

// Equal to the fixed size, so code that goes by the hint gets the same answer.
QSize DeleteDestinationDialog::sizeHint() const
{
    return kDestinationSize;
}

DeleteFlightMemosDialog::DeleteFlightMemosDialog(const QStringList &dates, QWidget *parent)
    : AlertDialog(kFlightMemoDialogsRadius, parent)
{
    setObjectName(u"DeleteFlightMemo"_s);
    // Only the width is fixed, as the height depends on how many dates are listed.
    setFixedWidth(kFlightMemoDialogsWidth);
    addText(u"運航管理を削除"_s, kFlightMemoDialogsDialogTitle);
    addText(u"以下の運航管理を削除します。\nよろしいですか？"_s, AppStyle::kBody);
    addText(QString::number(dates.size()) + u"件"_s, AppStyle::kBodyBold);
    addText(u"日付"_s, AppStyle::kBodyBold);
    // The count above covers all dates, this list only the first five: 8 dates give "8件" and five
    // lines, 3 dates give three.
    addText(dates.mid(0, kShownDates).join(u'\n'), AppStyle::kBody);
    addAnswers(this, addButtonRow());
}

DeleteFlightMemosDialog::~DeleteFlightMemosDialog() = default;

} // namespace hv
