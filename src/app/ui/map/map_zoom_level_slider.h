#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>

#include "state/provider.h"
#include "ui/map/ruler/map_overlay_control.h"

namespace hv {

// The zoom slider on the right of the map area: a vertical track with one division per zoom level (6 at the
// bottom, 17 at the top) and a tappable label per level beside it. Its value is log2(scale) × 11, so a scale
// between two levels (a pinch that left 3) puts the thumb between them. Only dragging the thumb changes the
// scale, snapped to whole levels about the map's centre; a press on the track does nothing. A tap on a label
// moves the map to that level, keeping the scale's position within the level. The slider's events reach it
// alone, not the map underneath, so it empties the map page's pin list itself after every change (which also
// makes the map and its controls follow the viewport). Hidden while the map area is 400 or less high.
class MapZoomLevelSlider final : public MapOverlayControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapZoomLevelSlider)

public:
    // Divisions of the track, one per step between the lowest and the highest zoom level.
    static constexpr int kDivisions = 11;
    // log2 of the lowest scale (1/32) and of the highest (64), times kDivisions.
    static constexpr double kMinimum = -5 * kDivisions;
    static constexpr double kMaximum = 6 * kDivisions;

    // dragFlagProvider is true exactly while the thumb is held (from press to release): the map page does not
    // pan meanwhile.
    MapZoomLevelSlider(ProviderContainer &container, const StateProvider<bool> &dragFlagProvider,
                       QWidget *parent = nullptr);
    ~MapZoomLevelSlider() override;

    // log2 of the viewport's scale × kDivisions: 66 at scale 64, about 17.43 at scale 3.
    [[nodiscard]] double value() const;
    // The centre of the thumb and the box of the label of a zoom level (6 to 17; empty for any other), in the
    // slider's coordinates.
    [[nodiscard]] QPointF thumbCenter() const;
    [[nodiscard]] QRectF levelLabelRect(int zoomLevel) const;
    // The zoom level whose label holds `position`, if any.
    [[nodiscard]] std::optional<int> levelLabelAt(QPointF position) const;
    [[nodiscard]] bool isDragging() const { return _dragging; }

protected:
    void followViewport(const MapPainterInformation &viewport) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    [[nodiscard]] QRectF trackBox() const;
    [[nodiscard]] double positionOfValue(double value) const;
    void startDrag(double y);
    void dragTo(double y);
    void endDrag();
    // Zooms to the level nearest to the slider value, about the centre.
    void applyValue(double value);
    void tapLevel(int zoomLevel);
    void setDragFlag(bool dragging);

    const StateProvider<bool> &_dragFlagProvider;
    bool _dragging = false;
    double _dragOriginY = 0.0;
    double _dragOriginValue = 0.0;
    double _dragValue = 0.0;
    std::optional<int> _pressedLabel;
};

} // namespace hv
