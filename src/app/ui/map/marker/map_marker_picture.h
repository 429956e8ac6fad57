#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include "ui/map/marker/map_main_markers_scene.h"

class QPainter;

namespace hv {

class MapMarkerPainter;

// The markers of the layer painted once into a picture a margin larger than the map, which a pan only moves:
// while the markers in view are, in order and look, those of the picture moved together, a frame is one blit
// of the picture at the nearest device pixel. A picture is made at a frame whose markers are the last frame's
// moved that way (so a scene that changes on every frame, during a zoom for one, is painted marker by marker
// and costs no more than before), made again when the map leaves it, and dropped at any other change: a
// marker's look or place, a marker in view coming or going that the picture does not hold, the pixel ratio or
// the map's size. A picture beyond the budget is not made; the markers are then painted one by one. UI thread
// only.
class MapMarkerPicture final
{
public:
    // How far the picture reaches beyond each side of the map, in logical pixels.
    static constexpr qreal kMargin = 256;
    // A 1920 x 1080 map at pixel ratio 2 takes about 62 MB.
    static constexpr qsizetype kDefaultBudget = qsizetype(80) * 1024 * 1024;

    // Paints the scene's markers that reach the map area (0, 0, mapSize), bottom to top.
    void paint(QPainter &painter, const MapMainMarkersScene &scene, QSizeF mapSize, MapMarkerPainter &markers);

    void setBudget(qsizetype bytes);
    [[nodiscard]] bool holdsPicture() const { return !_image.isNull(); }
    // How many pictures were painted, for tests.
    [[nodiscard]] int picturesMade() const { return _picturesMade; }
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
    static QPointF onDevicePixels(QPointF point, qreal ratio);
    // Whether `visible` is the last frame's markers moved together; markers may have come into view or left it.
    [[nodiscard]] bool isPan(const std::vector<Placed> &visible) const;
    // Whether the picture, moved by the one move that fits, shows exactly `visible`, in order; sets the move.
    bool pictureShows(const std::vector<Placed> &visible, QSizeF mapSize, qreal ratio);
    bool makePicture(QPainter &painter, const MapMainMarkersScene &scene, QSizeF mapSize, qreal ratio,
                     MapMarkerPainter &markers);
    void dropPicture();

    std::vector<Placed> _previous; // the visible markers of the last frame
    QHash<quint64, std::size_t> _previousIndex;
    qreal _previousRatio = 0;
    QSizeF _previousMapSize;
    QImage _image;
    std::vector<Placed> _painted; // into the picture, bottom to top
    QHash<quint64, std::size_t> _paintedIndex;
    QPointF _paintedOrigin; // the picture's top left on the map when it was painted
    QPointF _move;          // how far the map moved since
    qsizetype _budget = kDefaultBudget;
    int _picturesMade = 0;
};

} // namespace hv
