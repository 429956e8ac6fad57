#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// The URL of one raster tile behind the gateway's tile proxy: .../EPSG4612/z/x/y.png.
[[nodiscard]] QString mapTileUrl(int zoom, int x, int y);

// Fetches map tiles into files for the tile cache.
class MapRepository
{
public:
    virtual ~MapRepository() = default;

    // Completes once the file at path is written; fails with the download's own error, unchanged.
    virtual QCoro::Task<void> fetchMap(QString url, QString path) = 0;

protected:
    MapRepository() = default;
    Q_DISABLE_COPY_MOVE(MapRepository)
};

class MapRepositoryImpl final : public MapRepository
{
public:
    MapRepositoryImpl() = default;

    QCoro::Task<void> fetchMap(QString url, QString path) override;
};

inline constexpr Provider<std::shared_ptr<MapRepository>> mapRepositoryProvider{
    [](Ref) -> std::shared_ptr<MapRepository> { return std::make_shared<MapRepositoryImpl>(); }};

} // namespace hv
