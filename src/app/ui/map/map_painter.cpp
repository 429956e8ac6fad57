/*
 * Draws map tiles in two steps: it first notes which tiles of the viewport's zoom level have a
 * usable image, then walks the list and draws what the area needs. Tiles are drawn in list order
 * without sorting, so the caller's list must hold the lower layer first. Edges are snapped to
 * device pixels before drawing, and that snapped size decides whether an image is smoothed.
 * Nothing is loaded here; tiles without an image are handed back to the caller.
 */
#include "ui/map/map_painter.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QSet>

#include "common/util/log.h"
#include "model/map/map_painter_information.h"
#include "model/map/map_tile.h"
#include "model/map/map_tile_key.h"
#include "ui/map/map_notifier.h"
#include "ui/map/paint_ratio.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Two neighbours compute their shared edge by different sums, which may differ in the last bits; a value
// this close below a half pixel rounds up in both.
constexpr double kEdgeTolerance = 1e-6;

qreal snapped(qreal logical, qreal devicePixelRatio)
{
    return std::floor(logical * devicePixelRatio + 0.5 + kEdgeTolerance) / devicePixelRatio;
}

} // namespace

void MapPainter::paint(QPainter &painter) const
{
    // Tiles not in memory are dropped here, since the result is ignored.
    paintArea(painter, _viewport.getMapTiles(), QPointF(0, 0),
              QRectF(0, 0, _viewport.displayWidth(), _viewport.displayHeight()));
}

QList<MapTile> MapPainter::paintArea(QPainter &painter, const QList<MapTile> &tiles, QPointF shift, const QRectF &area,
                                     bool inBands) const
{
    const qreal devicePixelRatio = paintRatioOf(painter);
    const int top = _viewport.zoomLevel();
    QSet<MapTileKey> inMemory;
    for (const MapTile &tile : tiles) {
        if (tile.zoomLevel == top) {
            const QImage *image = _tiles.tileImage(tile);
            if (image != nullptr && !image->isNull()) {
                inMemory.insert(MapTileKey::of(tile));
            }
        }
    }
    const auto rectOf = [&shift](const MapTile &tile) {
        return QRectF(tile.offsetX, tile.offsetY, tile.width * tile.displayScale, tile.height * tile.displayScale)
            .translated(shift);
    };
    // A tile of the layer below does not show where the tiles over it that are in memory cover what it
    // reaches of the area.
    const auto covered = [&](const MapTile &below, const QRectF &reach) {
        // Adding up areas works because tiles of one zoom level do not overlap. Tile x 5 below
        // lies under x 10 and 11; only their parts within `reach` count, so a missing tile outside
        // the area does not matter.
        qreal coveredArea = 0;
        for (const MapTile &over : tiles) {
            if (over.zoomLevel == top && over.x / 2 == below.x && over.y / 2 == below.y &&
                inMemory.contains(MapTileKey::of(over))) {
                const QRectF part = rectOf(over) & reach;
                coveredArea += part.width() * part.height();
            }
        }
        return coveredArea >= reach.width() * reach.height() - kEdgeTolerance;
    };

    QList<MapTile> missing;
    painter.save();
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (MapTile tile : tiles) {
        const QRectF reach = rectOf(tile) & area;
        // Must run before the offsets move, because `rectOf` adds the shift itself.
        if (reach.isEmpty() || (tile.zoomLevel != top && covered(tile, reach))) {
            continue;
        }
        // `tile` is a copy, so the list stays as it was, but tiles returned as missing carry the
        // shifted offsets.
        tile.offsetX += shift.x();
        tile.offsetY += shift.y();
        const QImage *image = _tiles.tileImage(tile);
        if (image == nullptr || image->isNull()) {
            if (image != nullptr) {
                log.debug(u"Exception : "_s + tile.path());
            }
            missing << tile;
            continue;
        }
        const QRectF target = tileRect(tile, image->size(), devicePixelRatio);
        const QRectF source(QPointF(0, 0), image->size());
        const bool scaled = isScaled(target, image->size(), devicePixelRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
        // The device rows of the tile that the area reaches.
        const int firstRow = static_cast<int>(std::floor(std::max(target.top(), area.top()) * devicePixelRatio));
        const int endRow = static_cast<int>(std::ceil(std::min(target.bottom(), area.bottom()) * devicePixelRatio));
        if (!inBands || !scaled || endRow - firstRow <= kBandRows) {
            painter.drawImage(target, *image, source);
            continue;
        }
        for (int row = firstRow; row < endRow; row += kBandRows) {
            const int rows = std::min(kBandRows, endRow - row);
            // Restoring after each band matters: clips intersect, so the next band would otherwise
            // be clipped to nothing.
            painter.save();
            painter.setClipRect(QRectF(target.left(), row / devicePixelRatio, target.width(), rows / devicePixelRatio),
                                Qt::IntersectClip);
            painter.drawImage(target, *image, source);
            painter.restore();
        }
    }
    painter.restore();
    return missing;
}

QRectF MapPainter::tileRect(const MapTile &tile, QSizeF imageSize, qreal devicePixelRatio)
{
    // A ratio of zero or less would break the division in `snapped`.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const qreal left = snapped(tile.offsetX, ratio);
    const qreal top = snapped(tile.offsetY, ratio);
    // Snapped from the exact sum, not from the snapped left edge. With offset 0.4, width 256,
    // scale 1.5 and ratio 1.25, the edge at 384.4 becomes device pixel 481, just as the right
    // neighbour's left edge does.
    const qreal right = snapped(tile.offsetX + imageSize.width() * tile.displayScale, ratio);
    const qreal bottom = snapped(tile.offsetY + imageSize.height() * tile.displayScale, ratio);
    return {QPointF(left, top), QPointF(right, bottom)};
}

bool MapPainter::isScaled(const QRectF &target, QSize imageSize, qreal devicePixelRatio)
{
    // A 256 pixel image filling 256 logical pixels is unscaled at ratio 1 but scaled at ratio 2,
    // where it covers 512.
    return std::abs(target.width() * devicePixelRatio - imageSize.width()) > kEdgeTolerance ||
           std::abs(target.height() * devicePixelRatio - imageSize.height()) > kEdgeTolerance;
}

} // namespace hv
