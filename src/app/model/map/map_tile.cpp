#include "model/map/map_tile.h"

using namespace Qt::StringLiterals;

namespace hv {

QString MapTile::path() const
{
    return u"map/"_s + urlPath();
}

QString MapTile::urlPath() const
{
    return QString::number(zoomLevel) + u'/' + QString::number(x) + u'/' + QString::number(y) + u".png";
}

} // namespace hv
