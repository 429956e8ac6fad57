#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble_info.h"

namespace hv {

// A bubble on its own, without pin: the hover bubble of a rendezvous-point dot. 45 high with its tail,
// w + 32 wide for a text w wide at size 13, centred over the point, its top 62.5 above it.
class MapMarkerBubble final
{
public:
    static constexpr qreal kTextSize = 13;
    static constexpr qreal kHeight = 45;

    MapMarkerBubble() = delete;

    [[nodiscard]] static QRectF rect(const MouseHoverBubbleInfo &info, qreal textWidth);
};

// The size of a bubble text on one line at size 13.
[[nodiscard]] QSizeF mapMarkerBubbleTextPainterSize(const QString &text);

} // namespace hv
