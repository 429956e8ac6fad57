#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include "ui/map/map_layer.h"
#include "ui/map/marker/map_main_markers_scene.h"

class QPainter;

namespace hv {

class MapMarkerPainter;

// The markers of a scene on the map's plane (MapPlanePicture): paints those reaching an area of the plane, and
// tells which areas of the plane a new scene changes against the last one, so a pan (the scene only moved)
// changes nothing. A marker that changed its look or its place, came or went, or moved in the drawing order
// changes the areas it painted and paints; too many such markers change everything.
class MapMarkerPlane final
{
public:
    // What changed of the scene's paint on `plane` since the last call that had a plane; none: forgets it.
    // `onlyMoved`: the scene is the last call's moved by the pan, so nothing changed on the plane.
    MapPlaneChange prepare(const MapMainMarkersScene &scene, const std::optional<MapPlane> &plane,
                           bool onlyMoved = false);
    // Paints the scene's markers that reach `area` of the plane, bottom to top.
    static void paint(QPainter &painter, const QRectF &area, const MapPlane &plane, const MapMainMarkersScene &scene,
                      MapMarkerPainter &markers);

private:
    // What a marker paints, and where: `at` is the top left of its pin on the plane.
    struct Placed {
        quint64 key = 0; // the item's kind and source
        MapMarkerGeometry::Shape shape = MapMarkerGeometry::Shape::pin;
        QString imagePath;
        QSizeF pinSize;
        std::optional<QRectF> bubble; // relative to `at`
        QString text;
        QRgb fill = 0;
        bool selected = false;
        qreal textSize = 0;
        QPointF at;
        QRectF bounds; // what it paints, shadows included, relative to `at`

        [[nodiscard]] bool looksLike(const Placed &other) const;
        [[nodiscard]] QRectF area() const { return bounds.translated(at); }
    };

    static Placed placementOf(const MapMarkerItem &item, QPointF move);

    // The last scene's markers on the plane, bottom to top, and where each is by its key.
    std::vector<Placed> _placed;
    QHash<quint64, std::size_t> _index;
    bool _held = false;
};

} // namespace hv
