#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/common/app_style.h"

class QLabel;
class QLineEdit;

namespace hv {

// A labelled text input with its inline error text: the label, the input, a gap, and the error text, which
// takes no room while it is hidden. The gap under the input stays either way, so fields stacked without
// spacing of their own keep a steady pitch and the error text pushes only what follows it.
class FormField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)

public:
    // The look of a field; the screen that owns the form fills it from AppStyle and its own metrics.
    struct Style {
        TextStyle label;
        TextStyle input;
        TextStyle error;
        QColor hint;
        QString inputStyleSheet;
        int inputHeight = 0;
        int labelGap = 0;
        int gapBelowInput = 0;
    };

    // The input is named `inputKey`, its error text `inputKey` + "Error"; `hint` is shown while it is empty.
    FormField(const QString &label, const QString &inputKey, const QString &hint, const Style &style,
              QWidget *parent = nullptr);
    ~FormField() override;

    QLineEdit *input() const { return _input; }
    QLabel *errorText() const { return _error; }
    QString text() const;

    // The longest text in characters (code points); a character is never cut in half.
    void setMaxLength(int codePoints);

    void showError(const QString &text);
    void hideError();

private:
    QLineEdit *_input;
    QLabel *_error;
};

} // namespace hv
