/*
 * Builds a parentless white label, with isBold overriding fontWeight; the caller has to put it
 * under a parent or delete it.
 */
#include "ui/common/menu/stack_menu_white_title.h"

#include <QWidget>

#include "ui/common/app_style.h"
#include "ui/common/elided_label.h"

namespace hv {

ElidedLabel *stackMenuWhiteTitle(const QString &text, int fontSize, QFont::Weight fontWeight, bool isBold)
{
    const TextStyle style{fontSize, isBold ? QFont::Bold : fontWeight, AppStyle::kWhite};
    return new ElidedLabel(text, style, 1, QWIDGETSIZE_MAX);
}

} // namespace hv
