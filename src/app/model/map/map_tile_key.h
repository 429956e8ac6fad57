#pragma once

#include <cstddef>
#include <optional>

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include "model/map/map_tile.h"

namespace hv {

// A tile's place in the pyramid without its place on the screen: the key of the tile cache and of the
// download queue. The text form of the key is the tile's path, "map/<zoomLevel>/<x>/<y>.png".
struct MapTileKey final {
    int zoomLevel = 0;
    int x = 0;
    int y = 0;

    [[nodiscard]] static MapTileKey of(const MapTile &tile) { return {tile.zoomLevel, tile.x, tile.y}; }
    // The key of a tile path as MapTile::path writes it; nothing for any other text.
    [[nodiscard]] static std::optional<MapTileKey> fromPath(QStringView path);
    // "map/<zoomLevel>/<x>/<y>.png"
    [[nodiscard]] QString toPath() const;

    friend bool operator==(const MapTileKey &, const MapTileKey &) = default;
};

[[nodiscard]] inline size_t qHash(const MapTileKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.zoomLevel, key.x, key.y);
}

} // namespace hv
