/*
 * Paints a text bubble on the map from the hover state held in a provider. A change of that state
 * just asks the map to repaint; paint then reads the current value itself, so no copy is kept
 * between the two.
 */
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble.h"

#include "ui/map/map_layer_widget.h"
#include "ui/map/map_provider.h"
#include "ui/map/marker/map_marker_bubble.h"
#include "ui/map/marker/map_marker_painter.h"

namespace hv {

MouseHoverBubble::MouseHoverBubble(ProviderContainer &container, MapLayerWidget *map) : _container(container), _map(map)
{
    _subscription = _container.listen(mouseHoverBubbleInfoProvider,
                                      [this](const MouseHoverBubbleInfo &, const MouseHoverBubbleInfo &) {
                                          // The QPointer turns null when the map widget is
                                          // destroyed, so a change arriving after that is ignored.
                                          if (_map) {
                                              _map->update();
                                          }
                                      });
}

MouseHoverBubble::~MouseHoverBubble() = default;

void MouseHoverBubble::paint(QPainter &painter, const MapPainterInformation &)
{
    const MouseHoverBubbleInfo info = _container.read(mouseHoverBubbleInfoProvider);
    if (info.text.isEmpty()) {
        return;
    }
    MapMarkerPainter &markerPainter = MapMarkerPainter::shared();
    // Measured at the same text size that paintBubble draws with, or the box would not fit its
    // text.
    const QRectF rect = MapMarkerBubble::rect(info, markerPainter.textWidth(info.text, MapMarkerBubble::kTextSize));
    markerPainter.paintBubble(painter, rect, info.text, MapMarkerBubble::kTextSize, info.color, info.isSelected);
}

} // namespace hv
