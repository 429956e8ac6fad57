/*
 * Builds a cancel button that closes the route around it; the navigator is looked up at each
 * click, and when none is found the click does nothing.
 */
#include "ui/caution/caution_cancel_button.h"

#include "common/constant/dialog_action_type.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

CautionCancelButton::CautionCancelButton(QWidget *parent)
    : OutlinedButton(u"キャンセル"_s, AppStyle::blackFontButton(), AppStyle::kButtonLabel, parent)
{
    setObjectName(u"cancelButton"_s);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, DialogActionType::cancel);
        }
    });
}

CautionCancelButton::~CautionCancelButton() = default;

} // namespace hv
