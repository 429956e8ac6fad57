#pragma once

#include <QWidget>

#include "ui/common/app_style.h"

class QHBoxLayout;
class QVBoxLayout;

namespace hv {

// The card every alert dialog is drawn on: white, rounded, padded, its parts in a centred column. The
// dialogs derive from it and fill the column. When it first shows, the last button of its button row takes
// the keyboard focus (the dialogs put the safe or the expected answer last), so Enter answers it.
class AlertDialog : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertDialog)

public:
    ~AlertDialog() override;

protected:
    explicit AlertDialog(int radius = AppStyle::kAlertDialogRadius, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return _column; }
    // The warning image, centred.
    void addWarningImage();
    // A label in `style`, plain text, centred.
    void addText(const QString &text, const TextStyle &style);
    // A centred row for the buttons, a little further below the rest.
    QHBoxLayout *addButtonRow();
    // The button focused as the dialog first shows takes the focus as the keyboard gives it, with its focus mark:
    // for a dialog whose user goes on with the keys, so that Enter pressing it comes as no surprise.
    void markFirstFocus() { _markFirstFocus = true; }

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void focusLastButton();

    int _radius;
    QVBoxLayout *_column;
    QHBoxLayout *_buttons = nullptr;
    bool _shown = false;
    bool _markFirstFocus = false;
};

} // namespace hv
