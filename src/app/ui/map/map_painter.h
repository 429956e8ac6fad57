#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include "model/map/map_tile.h"

class QPainter;

namespace hv {

class MapNotifier;
class MapPainterInformation;

// Draws the raster tiles of a viewport that the notifier's tile cache holds in memory: layer zoomLevel - 1 first,
// then zoomLevel over it, each image into its tile's rectangle at the tile's display scale, fully opaque. Tiles not
// in memory are skipped; the layer below or the background shows there.
class MapPainter final
{
public:
    MapPainter(const MapPainterInformation &viewport, const MapNotifier &tiles) : _viewport(viewport), _tiles(tiles) {}

    void paint(QPainter &painter) const;
    // Paints the tiles reaching `area` (the painter's logical pixels), each moved by `shift` from its place in
    // the viewport, and returns those of them not in memory. A tile of the layer below is left out where the
    // tiles over it are all in memory: nothing is drawn twice. `inBands`: a scaled tile is drawn a band of rows
    // at a time (below).
    QList<MapTile> paintArea(QPainter &painter, const QList<MapTile> &tiles, QPointF shift, const QRectF &area,
                             bool inBands = false) const;

    // The most device rows a scaled tile is drawn in at once when drawn in bands. The raster engine spreads a
    // smoothed fill of more rows over its thread pool and waits for it; for a thin strip of the map's picture
    // (a few dozen columns, or a few dozen rows across the map) those hand-offs cost more than the pixels, and
    // far more when the machine is busy. The same pixels either way: a band only clips the same drawing.
    static constexpr int kBandRows = 64;

    // The rectangle an image of imageSize fills for the tile, in logical pixels. Its edges are rounded to
    // device pixels, so two neighbours share an edge: at display scale 1.5 or a device pixel ratio of 1.25
    // the exact edges fall between pixels, and the background would blend into the seam.
    [[nodiscard]] static QRectF tileRect(const MapTile &tile, QSizeF imageSize, qreal devicePixelRatio);
    // True when the image is drawn at another size than its own in device pixels; only then is it smoothed.
    [[nodiscard]] static bool isScaled(const QRectF &target, QSize imageSize, qreal devicePixelRatio);

private:
    const MapPainterInformation &_viewport;
    const MapNotifier &_tiles;
};

} // namespace hv
