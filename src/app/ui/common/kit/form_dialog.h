#pragma once

#include <array>
#include <functional>

#include <QString>

#include "common/constant/dialog_action_type.h"
#include "ui/common/kit/alert_dialog.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace hv {

class CoordinatePartsController;
class FocusNode;
class TextController;

class GradientButton;
class OutlinedButton;
class RequestOverlay;

// What lies between a form's title and its buttons.
struct FormBody {
    // One scrolling column `width` wide, the scroll bar's room included: the administration forms (480) and the
    // caution form.
    static constexpr FormBody oneColumn(int width = 480) { return {1, width}; }
    // Three equal columns side by side, scrolling as a whole; the form is as wide as its window allows, at most
    // `mostWidth` (the rendezvous-point form).
    static constexpr FormBody threeColumns(int mostWidth) { return {3, mostWidth}; }

    int columns = 1;
    int width = 480;
};

// The frame of every form: the centred title (objectName title), the body, and under it the done button
// (GradientButton, 160 x 56) beside an outlined "キャンセル", and the overlay of its save. The subclass fills
// the body (addField and addToColumn for one column, setColumns for three), connects the two buttons and binds
// the overlay; it owns what they do (the frame closes nothing by itself, closeWith closes it with an action).
class FormDialog : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormDialog)

public:
    ~FormDialog() override;

    [[nodiscard]] GradientButton *doneButton() const { return _done; }
    [[nodiscard]] OutlinedButton *cancelButton() const { return _cancel; }
    // The form's save: bound by the subclass to its request notifier.
    [[nodiscard]] RequestOverlay *overlay() const { return _overlay; }

    // A one-line text box in the forms' look, showing `hint` while empty; as wide as the column unless
    // `width` is given.
    static QLineEdit *textBox(const QString &hint = {}, int width = 0);
    // A dropdown in the forms' look with the expand icon, showing `hint` while nothing is selected.
    static QComboBox *dropdown(const QString &hint);
    // The forms' expand icon in the arrow's place of `box`, for a dropdown whose style sheet draws no arrow (its
    // `::down-arrow` without an image); clicks go through it to the box.
    static void showExpandIcon(QComboBox *box);
    // Fills `box` with `texts` without a signal and selects `current` (-1: the hint). An equal list stays, so that
    // a refill on every change of the owner's state leaves an open list alone.
    static void setItems(QComboBox *box, const QStringList &texts, int current);
    // A box of several lines `height` high, named `key`, bound to `controller` (the form's own changes are no
    // edit), at most `limit` code points; `edited` runs after each edit.
    static QPlainTextEdit *multiLineBox(const QString &key, TextController *controller, int limit, int height,
                                        std::function<void()> edited);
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
    FormDialog(const QString &title, const QString &doneLabel, FormBody body = FormBody::oneColumn(),
               QWidget *parent = nullptr);

    // One column: adds `label` (nothing when empty) over `input`; returns the row holding both.
    QWidget *addField(const QString &label, QWidget *input);
    // One column: adds a widget of its own (an inline error line, a block of rows).
    void addToColumn(QWidget *widget);
    // Three columns: their widgets, top-aligned, left to right.
    void setColumns(QWidget *left, QWidget *centre, QWidget *right);
    // Closes the form's route with `action`.
    void closeWith(DialogActionType action);

    void showEvent(QShowEvent *event) override;

private:
    FormBody _body;
    QVBoxLayout *_fields = nullptr;
    QGridLayout *_columns = nullptr;
    GradientButton *_done;
    OutlinedButton *_cancel;
    RequestOverlay *_overlay;
    bool _fitted = false;
};

} // namespace hv
