#pragma once

#include <memory>

#include <QWidget>

#include "state/provider_element.h"

class QPainter;

namespace hv {

class MapPainterInformation;
class ProviderContainer;

// A control drawn over the map area (a scale ruler, the zoom slider) that follows the shared viewport. The
// viewport notifies nobody when it changes, but every change and every resize of the map area writes the
// map page's pin list, so the control re-reads the viewport on each write and then places, shows or hides
// and repaints itself. While it lives it also keeps the viewport alive. Coordinates of the map area are the
// parent's: the control is a direct child of the widget that holds the map.
class MapOverlayControl : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapOverlayControl)

public:
    ~MapOverlayControl() override;

protected:
    MapOverlayControl(ProviderContainer &container, QWidget *parent);

    // Re-reads the viewport and calls followViewport; derived constructors call it once they are complete.
    void sync();
    // Places the control for the viewport (setGeometry, setVisible) and prepares what paintEvent draws.
    virtual void followViewport(const MapPainterInformation &viewport) = 0;

    ProviderContainer &container() const { return _container; }
    // The viewport as last read; never null after the first sync.
    const std::shared_ptr<MapPainterInformation> &viewport() const { return _viewport; }

    // Sets the geometry when `visible`, and the visibility.
    void place(bool visible, const QRect &geometry);
    // The translucent rounded background over the whole control.
    void paintBackground(QPainter &painter) const;

private:
    ProviderContainer &_container;
    std::shared_ptr<MapPainterInformation> _viewport;
    ProviderSubscription _viewportSubscription;
    ProviderSubscription _pinsSubscription;
};

} // namespace hv
