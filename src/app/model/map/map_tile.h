#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// One raster tile of the map with its place on the screen: column x and row y at zoomLevel (origin in the
// north-west, 2^zoomLevel tiles a side), its pixel size, the factor it is drawn at, and the screen position
// of its top-left corner in logical pixels.
struct MapTile final {
    int x = 0;
    int y = 0;
    int zoomLevel = 0;
    int width = 256;
    int height = 256;
    double displayScale = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;

    static constexpr std::string_view typeName = "MapTile";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&MapTile::x, "x"),
                          field(&MapTile::y, "y"),
                          field(&MapTile::zoomLevel, "zoomLevel"),
                          field(&MapTile::width, "width"),
                          field(&MapTile::height, "height"),
                          field(&MapTile::displayScale, "displayScale"),
                          field(&MapTile::offsetX, "offsetX"),
                          field(&MapTile::offsetY, "offsetY")};
    }

    // "map/13/7252/3234.png": the key of the tile in the memory cache and its file below the cache root.
    [[nodiscard]] QString path() const;
    // "13/7252/3234.png": the tail of the tile's download URL.
    [[nodiscard]] QString urlPath() const;
    // The tile as the server's grid has it: a column past either edge wraps around the world (the screen place
    // stays); a row above or below the grid is no tile.
    [[nodiscard]] std::optional<MapTile> onGrid() const;
};

} // namespace hv
