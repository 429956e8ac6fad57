#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

namespace hv {

// What the hover bubble shows: the label of the rendezvous-point dot under the pointer, the dot's map point,
// whether the point is the selected or searched one, and its bubble colour. An empty text shows nothing.
struct MouseHoverBubbleInfo final {
    QString text{};
    QPointF offset{};
    bool isSelected = false;
    QColor color{0xFF, 0xFF, 0xFF};

    friend bool operator==(const MouseHoverBubbleInfo &, const MouseHoverBubbleInfo &) = default;
};

} // namespace hv
