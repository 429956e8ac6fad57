#include "ui/common/kit/line_edit_binder.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include "state/form/focus_node.h"
#include "state/form/text_controller.h"

namespace hv {

LineEditBinder *LineEditBinder::bind(QLineEdit *edit, TextController *controller, FocusNode *node, InputFilter filter)
{
    return new LineEditBinder(edit, controller, node, std::move(filter));
}

LineEditBinder::LineEditBinder(QLineEdit *edit, TextController *controller, FocusNode *node, InputFilter filter)
    : QObject(edit), _edit(edit), _controller(controller), _node(node), _filter(std::move(filter))
{
    showControllerText();
    // textEdited only: the box's own setText below emits textChanged, which must not loop back.
    connect(edit, &QLineEdit::textEdited, this, &LineEditBinder::onEdited);
    connect(controller, &TextController::textChanged, this, &LineEditBinder::showControllerText);
    edit->installEventFilter(this);
}

LineEditBinder::~LineEditBinder() = default;

void LineEditBinder::onEdited(const QString &text)
{
    if (!_controller) {
        return;
    }
    QString accepted = text;
    if (_filter) {
        accepted = _filter(_controller->text(), text);
    }
    if (accepted != text) {
        // The cursor keeps its place relative to the end of the text, as after a dropped character.
        const int fromEnd = static_cast<int>(text.size()) - _edit->cursorPosition();
        _edit->setText(accepted);
        _edit->setCursorPosition(std::max(0, static_cast<int>(accepted.size()) - fromEnd));
    }
    _controller->setText(accepted);
}

void LineEditBinder::showControllerText()
{
    if (_controller && _edit->text() != _controller->text()) {
        _edit->setText(_controller->text());
        // A text filled in while the box waits reads from its start: a long name is not shown scrolled to its
        // end. Entering the box puts the cursor back at the end (below).
        if (!_edit->hasFocus()) {
            _edit->setCursorPosition(0);
            _parkedAtStart = true;
        }
    }
}

bool LineEditBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && _parkedAtStart && (event->type() == QEvent::FocusIn || event->type() == QEvent::KeyPress)) {
        // Typing goes on at the end of the text; a click places the cursor where it lands (Tab selects all).
        _parkedAtStart = false;
        if (event->type() == QEvent::KeyPress || static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
            _edit->end(false);
        }
    }
    if (watched == _edit && _node) {
        if (event->type() == QEvent::FocusIn) {
            _node->setHasFocus(true);
        } else if (event->type() == QEvent::FocusOut) {
            _node->setHasFocus(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hv
