#pragma once

#include <QSize>
#include <QString>

class QComboBox;

namespace hv {

// The style sheet that gives the widgets `selector` picks the side panel's input look on its dark ground: white,
// rounded, black 16 px text (the search conditions' text boxes; panelDropdown's box).
[[nodiscard]] QString panelInputStyleSheet(const QString &selector);

// A dropdown on the side panel's dark ground, named `name` and `size` large: the panel's input look with the forms'
// expand icon in the arrow's place, grey while disabled, its list dropping under the box with about 600 px of
// rows (each as tall as the box, AppWidgetStyle's rows). The search conditions, the address and the coordinate
// searches and the flight memo's coordinate entry all use it.
[[nodiscard]] QComboBox *panelDropdown(const QString &name, QSize size);

} // namespace hv
