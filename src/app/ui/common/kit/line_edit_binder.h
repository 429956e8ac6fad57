#pragma once

#include <QObject>
#include <QPointer>

#include "ui/common/input_filters.h"

class QLineEdit;

namespace hv {

class FocusNode;
class TextController;

// Ties a QLineEdit to a form's TextController (and FocusNode) for as long as both live:
// - the user's edits (textEdited), passed through the filter, become the controller's text; a filtered
//   text is written back into the box;
// - every change of the controller's text, the program's included, is shown in the box, unless the box
//   holds it already (setText would move the cursor); while the box has no focus, with the cursor at its
//   start, so that a prefilled long name reads from its beginning; entering the box by keyboard or program,
//   or typing into it, then puts the cursor at the end first, a click where it lands;
// - the box gaining and losing the keyboard focus is told to the node.
// The box shows the controller's text from the start. The binder belongs to the box.
//
//   LineEditBinder::bind(edit, form.latitudeDegEditController(), form.latitudeDegFocusNode(),
//                        InputFilters::digitsOnly());
class LineEditBinder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineEditBinder)

public:
    static LineEditBinder *bind(QLineEdit *edit, TextController *controller, FocusNode *node = nullptr,
                                InputFilter filter = {});
    ~LineEditBinder() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LineEditBinder(QLineEdit *edit, TextController *controller, FocusNode *node, InputFilter filter);

    void onEdited(const QString &text);
    void showControllerText();

    QLineEdit *_edit;
    QPointer<TextController> _controller;
    QPointer<FocusNode> _node;
    // The cursor was put at the start to show a filled-in text from its beginning, and not placed since.
    bool _parkedAtStart = false;
    InputFilter _filter;
};

} // namespace hv
