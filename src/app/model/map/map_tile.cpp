/*
 * Builds a tile's path strings and wraps its column into the grid of its zoom level.
 */
#include "model/map/map_tile.h"

using namespace Qt::StringLiterals;

namespace hv {

QString MapTile::path() const
{
    return u"map/"_s + urlPath();
}

std::optional<MapTile> MapTile::onGrid() const
{
    if (zoomLevel < 0 || zoomLevel > 30) {
        return std::nullopt;
    }
    const qint64 side = qint64(1) << zoomLevel;
    if (y < 0 || y >= side) {
        return std::nullopt;
    }
    MapTile wrapped = *this;
    // The remainder keeps the sign of x, hence the added side: at zoom 2, x = -1 gives -1, then 3.
    wrapped.x = static_cast<int>(((qint64(x) % side) + side) % side);
    return wrapped;
}

QString MapTile::urlPath() const
{
    return QString::number(zoomLevel) + u'/' + QString::number(x) + u'/' + QString::number(y) + u".png";
}

} // namespace hv
