#pragma once

#include <optional>
#include <span>

#include <QList>
#include <QPainter>
#include <QPointF>
#include <QSizeF>

#include "model/map/map_tile.h"
#include "ui/map/map_wrapped_picture.h"

namespace hv {

class MapLayer;
class MapPainterInformation;

// The map's bottom run of plane layers (MapLayer::paintsPlane: tiles, airspace, the markers) painted into one
// opaque picture a margin larger than the map, which a pan only moves: a frame is one copy of its pixels.
// While the map pans at one scale the picture follows it by strips (MapWrappedPicture), each painted through
// all the layers in order, and the areas a layer tells changed are painted again the same way. A picture is
// made at a frame that pans the last one at its pixel ratio (so a zoom does not make one at every frame); another
// scale or size, a painter that is not plain, or two frames in a row at another pixel ratio drop it (a single
// one is painted by the layers themselves), and a picture beyond the budget is not made: the layers then paint
// the frame themselves, one after the other. UI thread only.
class MapPlanePicture final
{
public:
    // A 1920 x 1080 map at pixel ratio 2 takes about 62 MB.
    static constexpr qsizetype kDefaultBudget = qsizetype(80) * 1024 * 1024;

    // Paints the layers, bottom to top, over the map area of the viewport.
    void paint(QPainter &painter, const MapPainterInformation &viewport, std::span<MapLayer *const> layers);

    void setBudget(qsizetype bytes);
    [[nodiscard]] bool holdsPicture() const { return !_picture.isNull(); }
    // How many pictures were made whole, and how many areas of one were painted again (strips the picture
    // followed the map by, areas the layers told changed, the whole picture when one told all), for tests.
    [[nodiscard]] int picturesMade() const { return _picturesMade; }
    [[nodiscard]] int repaints() const { return _repaints; }

    // Where the view lies on the tile grid: a tile of the zoom level and its place in the map.
    struct Anchor {
        int zoomLevel = 0;
        double displayScale = 0;
        int x = 0;
        int y = 0;
        QPointF at;
        QSizeF mapSize;
        qreal ratio = 0;

        [[nodiscard]] Anchor withRatio(qreal other) const
        {
            Anchor anchor = *this;
            anchor.ratio = other;
            return anchor;
        }
    };

    [[nodiscard]] static std::optional<Anchor> anchorOf(const MapPainterInformation &viewport, qreal ratio);
    // How far the map moved since `from`, in logical pixels, when it only panned.
    [[nodiscard]] static std::optional<QPointF> panSince(const Anchor &from, const Anchor &to);

private:
    // The last frame at `ratio`, and remembering one.
    [[nodiscard]] std::optional<Anchor> previousAt(qreal ratio) const;
    void rememberFrame(const Anchor &anchor);
    // The device pixels of the plane that `area` (its logical pixels) touches.
    [[nodiscard]] QRect planePixels(const QRectF &area) const;
    void drop();

    MapWrappedPicture _picture;
    QList<Anchor> _previous;            // the last frame's at each pixel ratio
    int _otherRatioFrames = 0;          // painted in a row at another ratio than the picture's
    std::optional<Anchor> _planeAnchor; // the map when the picture was made: the plane
    QPainter::RenderHints _renderHints;
    qsizetype _budget = kDefaultBudget;
    int _picturesMade = 0;
    int _repaints = 0;
};

} // namespace hv
