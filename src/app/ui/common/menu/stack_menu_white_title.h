#pragma once

#include <QFont>
#include <QString>

namespace hv {

class ElidedLabel;

// A label of the side panels: white plain text on one line, cut with an ellipsis where it does not fit.
// isBold draws it bold whatever the weight.
[[nodiscard]] ElidedLabel *stackMenuWhiteTitle(const QString &text, int fontSize = 17,
                                               QFont::Weight fontWeight = QFont::Medium, bool isBold = false);

} // namespace hv
