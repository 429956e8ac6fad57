#include "ui/account/password_box.h"

#include <QAction>

#include "common/constant/hovanta_icons.h"
#include "common/util/password_validator.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/form_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kPasswordBoxEyeIconSize = 24;

} // namespace

PasswordBox::PasswordBox(const QString &hint, QWidget *parent) : QLineEdit(parent), _mask(new QAction(this))
{
    // Borrows the forms' look from a box made by the frame, and adds the mask character "•".
    const QLineEdit *look = FormDialog::textBox(hint);
    setFont(look->font());
    setPlaceholderText(hint);
    setFixedHeight(look->minimumHeight());
    setStyleSheet(look->styleSheet() + u"QLineEdit { lineedit-password-character: 8226; }"_s);
    delete look;
    CodePointLimitValidator::install(this, static_cast<int>(PasswordValidator::kMaximumLength));
    _mask->setObjectName(u"passwordMaskAction"_s);
    addAction(_mask, QLineEdit::TrailingPosition);
    connect(_mask, &QAction::triggered, this, &PasswordBox::maskToggled);
    setMasked(true);
}

PasswordBox::~PasswordBox() = default;

void PasswordBox::setMasked(bool masked)
{
    setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // Switching to Normal clears the hints: a shown password must still stay out of prediction and history.
    setInputMethodHints(inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    _mask->setIcon(HovantaIcons::icon(masked ? HovantaIcons::visibilityOff : HovantaIcons::visibility,
                                      kPasswordBoxEyeIconSize, AppStyle::kBlack));
}

} // namespace hv
