#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QList>
#include <QPointF>
#include <QString>

#include "model/map/map_tile.h"
#include "state/provider.h"

namespace hv {

// The map viewport: the geographic centre, the continuous scale, the zoom level of the raster tiles, the size
// of the map area in logical pixels, the tiles that cover it and the factor they are drawn at. Positions use
// the spherical Web Mercator projection on a 256-pixel tile pyramid; world pixels at zoom z run from 0 to
// 256 * 2^z, origin in the north-west.
//
// Scale 2^(z - 11) is zoom level z drawn 1:1. The zoom level and the display scale come from one fold of the
// scale: scale = displayScale * 2^(zoomLevel - 11) with displayScale in [1, 2), so the tiles of zoomLevel
// drawn at displayScale show the map at exactly the scale.
//
// A plain object changed in place, on the UI thread only: a change notifies nobody, the map page rebuilds
// its layers itself. Operations given a coordinate or scale that is not a number or infinite leave the
// viewport as it is.
class MapPainterInformation final
{
public:
    static constexpr double kDefaultLatitude = 35.360652;
    static constexpr double kDefaultLongitude = 138.727323;
    static constexpr int kMinZoomLevel = 6;
    static constexpr int kMaxZoomLevel = 17;
    static constexpr int kInitialZoomLevel = 13;
    static constexpr int kTileSize = 256;
    // Latitudes beyond this have no row in the tile pyramid (and ±90° no finite pixel).
    static constexpr double kMaxLatitude = 85.05112878;

    // Centred on (latitude, longitude) at zoom 13 (scale 4); a coordinate that is not finite falls back to
    // the default centre. Until setDeviceSize the map area is 0 x 0 and the tile range the centre tile ± 1.
    explicit MapPainterInformation(double latitude = kDefaultLatitude, double longitude = kDefaultLongitude);

    [[nodiscard]] double centerLat() const { return _centerLat; }
    [[nodiscard]] double centerLon() const { return _centerLon; }
    [[nodiscard]] const QString &mapName() const { return _mapName; }
    [[nodiscard]] int mapMagnification() const { return _mapMagnification; }
    [[nodiscard]] double scale() const { return _scale; }
    [[nodiscard]] double minScale() const { return _minScale; }
    [[nodiscard]] double maxScale() const { return _maxScale; }
    [[nodiscard]] double displayWidth() const { return _displayWidth; }
    [[nodiscard]] double displayHeight() const { return _displayHeight; }
    [[nodiscard]] int zoomLevel() const { return _zoomLevel; }
    // The visible tile range, both ends inclusive.
    [[nodiscard]] int tileStartX() const { return _tileStartX; }
    [[nodiscard]] int tileStartY() const { return _tileStartY; }
    [[nodiscard]] int tileEndX() const { return _tileEndX; }
    [[nodiscard]] int tileEndY() const { return _tileEndY; }
    // The tile that holds the centre.
    [[nodiscard]] int tileCenterX() const { return _tileCenterX; }
    [[nodiscard]] int tileCenterY() const { return _tileCenterY; }
    // Minus the centre's pixel position inside its tile, -255 to 0.
    [[nodiscard]] int offsetX() const { return _offsetX; }
    [[nodiscard]] int offsetY() const { return _offsetY; }
    // The scale folded into [1, 2): the factor the tiles of zoomLevel are drawn at.
    [[nodiscard]] double displayScale() const { return _displayScale; }

    // Recentres and rescales. The scale is bounded into [minScale, maxScale]; with zoomLevel 0, or when the
    // scale was bounded, the zoom level follows the scale, otherwise zoomLevel (held within 6 to 17) is taken
    // as given, even where it does not match the scale (the tile list builds the layer below this way).
    void setLocation(double lat, double lon, double scale, int zoomLevel = 0);
    // The map product; enters no computation.
    void setMapType();
    // The size of the map area in logical pixels. Recomputes nothing: the next setLocation, move or forceMove
    // uses it, getMapTiles always does. A size that is negative or not finite is ignored.
    void setDeviceSize(double width, double height);
    // Applies a new scale (bounded) and a pan in screen pixels: positive deltaX moves the centre east,
    // positive deltaY south. The pan is converted to whole world pixels of the new zoom level, truncated
    // towards zero (callers that pan in small steps carry the rest themselves).
    void move(double scale, double deltaX = 0.0, double deltaY = 0.0);
    // Centres on (lat, lon). With forceZoomLevel the scale is multiplied by 2^(forceZoomLevel - zoomLevel),
    // which lands on that zoom level at the same position within the level.
    void forceMove(double lat, double lon, std::optional<int> forceZoomLevel = std::nullopt);

    // The screen position of a geographic point, in logical pixels from the map area's top-left corner.
    [[nodiscard]] QPointF calcPinOffsetFromLatLon(double lat, double lon) const;
    // The latitude under a screen y and the longitude under a screen x.
    [[nodiscard]] double calcLatFromOffset(double y) const;
    [[nodiscard]] double calcLonFromOffset(double x) const;

    // The tiles covering the map area: layer zoomLevel - 1 (drawn at twice displayScale, it fills the gaps
    // while the tiles of the current level load) first, then zoomLevel; at zoom 6 only layer 6.
    [[nodiscard]] QList<MapTile> getMapTiles() const;

    // The zoom level of a scale: 11 + floor(log2 scale) within 6 to 17, a scale within 1e-9 (relative) of a
    // power of two counting as that power; not a number gives 6.
    [[nodiscard]] static int zoomLevelFromScale(double scale);
    // A positive scale folded into [1, 2) (3 gives 1.5, 64 gives 1), snapped as zoomLevelFromScale does;
    // 1 for a scale that is not positive and finite.
    [[nodiscard]] static double calcDisplayScale(double scale);

    // World pixels at a zoom level. The longitude's pixel is floored (the same as truncation inside the
    // world) and held within ±2^38; the latitude is first held within ±kMaxLatitude, so both are finite.
    [[nodiscard]] static std::int64_t pixelXOfLongitude(double lon, int zoomLevel);
    [[nodiscard]] static std::int64_t pixelYOfLatitude(double lat, int zoomLevel);
    // The inverse conversions take real pixels; pixels far outside the world give latitudes of ±90°.
    [[nodiscard]] static double longitudeOfPixelX(double x, int zoomLevel);
    [[nodiscard]] static double latitudeOfPixelY(double y, int zoomLevel);

private:
    // Stores the scale bounded into [minScale, maxScale] with its display scale; true when it was bounded.
    bool storeBoundedScale(double scale);
    void calcDisplayTileRange();

    double _centerLat;
    double _centerLon;
    QString _mapName;
    int _mapMagnification = 1;
    double _scale;
    double _minScale;
    double _maxScale;
    double _displayWidth = 0.0;
    double _displayHeight = 0.0;
    int _zoomLevel = kInitialZoomLevel;
    int _tileStartX = 0;
    int _tileStartY = 0;
    int _tileEndX = 0;
    int _tileEndY = 0;
    int _tileCenterX = 0;
    int _tileCenterY = 0;
    int _offsetX = 0;
    int _offsetY = 0;
    double _displayScale = 1.0;
};

namespace map_detail {
[[nodiscard]] std::shared_ptr<MapPainterInformation> makeMapPainterInformation(Ref ref);
} // namespace map_detail

// The one viewport of the map page, centred on the user's base (each missing coordinate, or a missing base,
// falls back to the default centre). Disposed with its last listener, so a new page starts again from the
// base at zoom 13. Changed in place: writes to the object notify nobody.
inline constexpr StateProvider<std::shared_ptr<MapPainterInformation>> mapPainterInformationProvider{
    &map_detail::makeMapPainterInformation, ProviderLifetime::autoDispose};

} // namespace hv
