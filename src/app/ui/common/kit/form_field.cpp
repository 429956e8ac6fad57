/*
 * Puts a label, a one-line input and an error text in one column, with fonts, colours and gaps
 * taken from the Style passed in. The error label exists from the start and is only shown or
 * hidden.
 */
#include "ui/common/kit/form_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/common/kit/code_point_limit_validator.h"

using namespace Qt::StringLiterals;

namespace hv {

FormField::FormField(const QString &label, const QString &inputKey, const QString &hint, const Style &style,
                     QWidget *parent)
    : QWidget(parent), _input(new QLineEdit), _error(style.error.label(QString()))
{
    _input->setObjectName(inputKey);
    _input->setPlaceholderText(hint);
    _input->setFixedHeight(style.inputHeight);
    _input->setStyleSheet(style.inputStyleSheet);
    style.input.apply(_input);
    // Starts from the palette the input has after its style was applied, so that only the
    // placeholder's colour changes.
    QPalette palette = _input->palette();
    palette.setColor(QPalette::PlaceholderText, style.hint);
    _input->setPalette(palette);

    _error->setObjectName(inputKey + u"Error"_s);
    _error->setWordWrap(true);
    // Hidden, it takes no height in the column, though the gap below the input remains.
    _error->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(style.label.label(label));
    column->addSpacing(style.labelGap);
    column->addWidget(_input);
    column->addSpacing(style.gapBelowInput);
    column->addWidget(_error);
    // Giving focus to the field puts the cursor in its input.
    setFocusProxy(_input);
}

FormField::~FormField() = default;

QString FormField::text() const
{
    return _input->text();
}

void FormField::setMaxLength(int codePoints)
{
    CodePointLimitValidator::install(_input, codePoints);
}

void FormField::showError(const QString &text)
{
    _error->setText(text);
    _error->show();
}

void FormField::hideError()
{
    // The old text stays in the label, and the next showError replaces it.
    _error->hide();
}

} // namespace hv
