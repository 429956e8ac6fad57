/*
 * Stores the flag before emitting, so listeners that call hasFocus() read the new value.
 */
#include "state/form/focus_node.h"

namespace hv {

FocusNode::FocusNode(QObject *parent) : QObject(parent) {}

FocusNode::~FocusNode() = default;

void FocusNode::setHasFocus(bool hasFocus)
{
    if (hasFocus == _hasFocus) {
        return;
    }
    _hasFocus = hasFocus;
    emit focusChanged();
}

} // namespace hv
