/*
 * Builds tile addresses and downloads tiles to files. Zoom comes before x and y, so 5, 28, 12 ends
 * in /5/28/12.png.
 */
#include "model/repository/map_repository.h"

#include "model/api/file_download.h"
#include "platform/http/server_origins.h"

namespace hv {

QString mapTileUrl(int zoom, int x, int y)
{
    return ServerOrigins::gateway() + u"/heli/proxy/api/v1/map/a_smd/NONE/1/EPSG4612/" + QString::number(zoom) + u'/' +
           QString::number(x) + u'/' + QString::number(y) + u".png";
}

QCoro::Task<void> MapRepositoryImpl::fetchMap(QString url, QString path)
{
    co_await download(url, path, FileDownloadKind::tile);
}

} // namespace hv
