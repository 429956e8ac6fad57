#pragma once

#include <QPointer>

#include "state/provider_container.h"
#include "ui/map/map_layer.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble_info.h"

namespace hv {

class MapLayerWidget;

// The bubble of the rendezvous-point dot under the pointer, above the markers. It takes no input: the pointer
// and taps reach the dot and the map beneath it.
class MouseHoverBubble final : public MapLayer
{
public:
    MouseHoverBubble(ProviderContainer &container, MapLayerWidget *map);
    ~MouseHoverBubble() override;
    Q_DISABLE_COPY_MOVE(MouseHoverBubble)

    void paint(QPainter &painter, const MapPainterInformation &viewport) override;

private:
    ProviderContainer &_container;
    QPointer<MapLayerWidget> _map;
    ProviderSubscription _subscription;
};

} // namespace hv
