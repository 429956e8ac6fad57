/*
 * Stores the new text before emitting, so listeners that call text() read the new value.
 */
#include "state/form/text_controller.h"

namespace hv {

TextController::TextController(QObject *parent) : QObject(parent) {}

TextController::~TextController() = default;

void TextController::setText(const QString &text)
{
    if (text == _text) {
        return;
    }
    _text = text;
    emit textChanged();
}

} // namespace hv
