#include "ui/map/map_painter.h"

#include <cmath>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include "common/util/log.h"
#include "model/map/map_painter_information.h"
#include "model/map/map_tile.h"
#include "ui/map/map_notifier.h"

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
    const qreal devicePixelRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const MapTile &tile : _viewport.getMapTiles()) {
        const QImage *image = _tiles.tileImage(tile);
        if (image == nullptr) {
            continue;
        }
        if (image->isNull()) {
            log.debug(u"Exception : "_s + tile.path());
            continue;
        }
        const QRectF target = tileRect(tile, image->size(), devicePixelRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, isScaled(target, image->size(), devicePixelRatio));
        painter.drawImage(target, *image, QRectF(QPointF(0, 0), image->size()));
    }
    painter.restore();
}

QRectF MapPainter::tileRect(const MapTile &tile, QSizeF imageSize, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const qreal left = snapped(tile.offsetX, ratio);
    const qreal top = snapped(tile.offsetY, ratio);
    const qreal right = snapped(tile.offsetX + imageSize.width() * tile.displayScale, ratio);
    const qreal bottom = snapped(tile.offsetY + imageSize.height() * tile.displayScale, ratio);
    return {QPointF(left, top), QPointF(right, bottom)};
}

bool MapPainter::isScaled(const QRectF &target, QSize imageSize, qreal devicePixelRatio)
{
    return std::abs(target.width() * devicePixelRatio - imageSize.width()) > kEdgeTolerance ||
           std::abs(target.height() * devicePixelRatio - imageSize.height()) > kEdgeTolerance;
}

} // namespace hv
