#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "ui/map/map_wrapped_picture.h"
#include "ui/map/marker/map_main_markers_scene.h"

namespace hv {

class MapMarkerPainter;

// The markers of the layer painted once into a picture a margin larger than the map, which a pan only moves:
// while the markers in view are, in order and look, those of the picture moved together, a frame is one blit
// of the picture at the nearest device pixel. A picture is made at a frame whose markers are the last frame's
// moved that way (so a scene that changes on every frame, during a zoom for one, is painted marker by marker
// and costs no more than before), and dropped at any other change: a marker's look or place, a marker in view
// coming or going that the picture does not hold, the pixel ratio or the map's size. A picture beyond the
// budget is not made; the markers are then painted one by one. UI thread only.
//
// A pan never paints the whole picture again: the picture wraps round (MapWrappedPicture) and follows the map
// by painting only the strip it newly reaches. Every marker reaching the new strip is painted there, clipped to
// it, so one that crosses the strip's edge joins the half already in the picture. The part kept must still
// show the scene's markers: otherwise the picture is dropped.
class MapMarkerPicture final
{
public:
    // How far the picture reaches beyond each side of the map, in logical pixels.
    static constexpr qreal kMargin = MapWrappedPicture::kMargin;
    // A 1920 x 1080 map at pixel ratio 2 takes about 62 MB.
    static constexpr qsizetype kDefaultBudget = qsizetype(80) * 1024 * 1024;

    // Paints the scene's markers that reach the map area (0, 0, mapSize), bottom to top.
    void paint(QPainter &painter, const MapMainMarkersScene &scene, QSizeF mapSize, MapMarkerPainter &markers);

    void setBudget(qsizetype bytes);
    [[nodiscard]] bool holdsPicture() const { return !_picture.isNull(); }
    // How many pictures were painted, wholly or by a strip, for tests.
    [[nodiscard]] int picturesMade() const { return _picturesMade; }
    // How many of them were strips the picture followed the map by.
    [[nodiscard]] int strips() const { return _strips; }
    void clear();

private:
    // What a marker paints, and where: `at` is the top left of its pin in the map's logical pixels.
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
    };

    static Placed placementOf(const MapMarkerItem &item);
    // Whether `visible` is the last frame's markers moved together; markers may have come into view or left it.
    [[nodiscard]] bool isPan(const std::vector<Placed> &visible) const;
    // Sets the move by the first visible marker, lets the picture follow the map and checks that it shows
    // exactly `visible`, in order.
    bool followPan(const std::vector<Placed> &visible, const MapMainMarkersScene &scene, QSizeF mapSize, qreal ratio,
                   MapMarkerPainter &markers);
    // Moves the picture's window to `window`, painting what it newly reaches; false when the part kept no
    // longer shows the scene's markers or nothing is kept.
    bool slideTo(const QRect &window, const MapMainMarkersScene &scene, qreal ratio, MapMarkerPainter &markers);
    // Paints the scene's markers in `now` (placed on the plane) that reach `area` of the plane.
    void paintOnPlane(QPainter &painter, const QRectF &area, const std::vector<Placed> &now,
                      const std::vector<std::size_t> &items, const MapMainMarkersScene &scene,
                      MapMarkerPainter &markers) const;
    [[nodiscard]] QSize viewPixels(QSizeF mapSize, qreal ratio) const;
    // The move since the picture was made, in whole device pixels: how the picture is blitted.
    [[nodiscard]] QPoint moveInPixels(qreal ratio) const;
    bool makePicture(QPainter &painter, const MapMainMarkersScene &scene, QSizeF mapSize, qreal ratio,
                     MapMarkerPainter &markers);
    void dropPicture();

    std::vector<Placed> _previous; // the visible markers of the last frame
    QHash<quint64, std::size_t> _previousIndex;
    qreal _previousRatio = 0;
    QSizeF _previousMapSize;
    MapWrappedPicture _picture;
    // Into the picture, bottom to top, placed on the plane: the map's logical pixels when the picture was
    // made. The map is now `_move` from there.
    std::vector<Placed> _painted;
    QHash<quint64, std::size_t> _paintedIndex;
    QPointF _move;
    QPainter::RenderHints _renderHints;
    qsizetype _budget = kDefaultBudget;
    int _picturesMade = 0;
    int _strips = 0;
};

} // namespace hv
