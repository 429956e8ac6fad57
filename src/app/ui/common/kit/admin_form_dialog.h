#pragma once

#include <array>

#include <QString>

#include "ui/common/kit/alert_dialog.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace hv {

class CoordinatePartsController;
class FocusNode;
class TextController;

class GradientButton;
class OutlinedButton;

// The frame of the administration forms: the title, a scrolling column of labelled inputs, and under it the
// done button (GradientButton, 160 x 56) beside an outlined "キャンセル". The subclass fills the column with
// addField and connects the two buttons; it also owns what the buttons do (the frame closes nothing).
class AdminFormDialog : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminFormDialog)

public:
    ~AdminFormDialog() override;

    [[nodiscard]] GradientButton *doneButton() const { return _done; }
    [[nodiscard]] OutlinedButton *cancelButton() const { return _cancel; }

    // A one-line text box in the forms' look, showing `hint` while empty; as wide as the column unless
    // `width` is given.
    static QLineEdit *textBox(const QString &hint = {}, int width = 0);
    // A dropdown in the forms' look with the expand icon, showing `hint` while nothing is selected.
    static QComboBox *dropdown(const QString &hint);
    // A unit or caption beside an input ("度", "分", ...).
    static QWidget *caption(const QString &text);
    // Degrees, minutes and seconds: three centred boxes `boxWidth` wide that admit digits only, each followed by
    // its unit, bound to the form's boxes and focus nodes and named `<keyPrefix>Deg/Min/SecInput`.
    static QWidget *coordinateRow(const QString &keyPrefix, const std::array<TextController *, 3> &boxes,
                                  const std::array<FocusNode *, 3> &nodes, int boxWidth, int gap);
    // The latitude's or the longitude's row of a form's coordinate parts, itself named `<keyPrefix>Dms`.
    static QWidget *coordinateRow(const QString &keyPrefix, const CoordinatePartsController &parts, bool latitude,
                                  int boxWidth, int gap);
    // A field's bold label with the red "※必須" when it must be filled, then `trailing` when given.
    static QWidget *labelRow(const QString &label, bool required, QWidget *trailing = nullptr);
    // A red note beside a label, such as "※必須".
    static QWidget *requiredNote(const QString &text);

protected:
    AdminFormDialog(const QString &title, const QString &doneLabel, QWidget *parent = nullptr);

    // Adds `label` (nothing when empty) over `input` to the column; returns the row holding both.
    QWidget *addField(const QString &label, QWidget *input);
    // Adds a widget of its own (an inline error line) to the column.
    void addToColumn(QWidget *widget);

private:
    QVBoxLayout *_fields;
    GradientButton *_done;
    OutlinedButton *_cancel;
};

} // namespace hv
