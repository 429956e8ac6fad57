#include "model/map/map_painter_information.h"

#include <algorithm>
#include <cmath>

#include "model/entity/location.h"
#include "model/map/map_math.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
// Scale 2^(z - 11) is zoom level z drawn 1:1.
constexpr int kScaleZeroLevel = 11;
// World pixels are held within this bound (the world is 2^25 pixels wide at zoom 17), so tile numbers and
// the tile range stay well inside int.
constexpr std::int64_t kMaxWorldPixel = std::int64_t{1} << 38;
constexpr std::int64_t kMaxTilesAcross = std::int64_t{1} << 30;
constexpr int kFarZoomLevel = 100;
// A pinch that ends one ulp below a power of two must land on that zoom level, not the one below.
constexpr double kPowerOfTwoTolerance = 1e-9;

// Half the width of the world in pixels at a zoom level.
double halfWorld(int zoomLevel)
{
    return std::ldexp(1.0, zoomLevel + 7);
}

// atanh(sin 85.05112878°): row 0 of the pyramid starts at that latitude.
double poleTerm()
{
    static const double term = [] {
        const double s0 = std::sin(1.484422229748708);
        return 0.5 * std::log((1 + s0) / (1 - s0));
    }();
    return term;
}

// A positive finite scale as displayScale * 2^power with displayScale in [1, 2); a scale within the tolerance
// of a power of two becomes that power.
struct ScaleFold {
    double scale;
    double displayScale;
    int power;
};

ScaleFold foldScale(double scale)
{
    int exponent = 0;
    const double mantissa = std::frexp(scale, &exponent); // in [0.5, 1)
    double display = 2 * mantissa;
    int power = exponent - 1;
    if (display - 1 <= kPowerOfTwoTolerance) {
        display = 1;
    } else if ((2 - display) / 2 <= kPowerOfTwoTolerance) {
        display = 1;
        ++power;
    }
    return {std::ldexp(display, power), display, power};
}

} // namespace

MapPainterInformation::MapPainterInformation(double latitude, double longitude)
    : _centerLat(std::isfinite(latitude) ? latitude : kDefaultLatitude),
      _centerLon(std::isfinite(longitude) ? longitude : kDefaultLongitude), _mapName(u"mapple"_s),
      _scale(std::ldexp(1.0, kInitialZoomLevel - kScaleZeroLevel)),
      _minScale(std::ldexp(1.0, kMinZoomLevel - kScaleZeroLevel)),
      _maxScale(std::ldexp(1.0, kMaxZoomLevel - kScaleZeroLevel))
{
    setLocation(_centerLat, _centerLon, _scale);
}

void MapPainterInformation::setLocation(double lat, double lon, double scale, int zoomLevel)
{
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(scale)) {
        return;
    }
    _centerLat = lat;
    _centerLon = lon;
    const bool bounded = storeBoundedScale(scale);
    _zoomLevel =
        zoomLevel == 0 || bounded ? zoomLevelFromScale(_scale) : std::clamp(zoomLevel, kMinZoomLevel, kMaxZoomLevel);
    calcDisplayTileRange();
}

void MapPainterInformation::setMapType()
{
    _mapName = u"mapple"_s;
    _mapMagnification = 1;
}

void MapPainterInformation::setDeviceSize(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0) {
        return;
    }
    _displayWidth = width;
    _displayHeight = height;
}

void MapPainterInformation::move(double scale, double deltaX, double deltaY)
{
    if (!std::isfinite(scale) || !std::isfinite(deltaX) || !std::isfinite(deltaY)) {
        return;
    }
    storeBoundedScale(scale);
    _zoomLevel = zoomLevelFromScale(_scale);
    // The pan is in screen pixels of the scale asked for, converted to world pixels of the new level.
    const double requested = scale > 0 ? scale : _scale;
    const double factor = requested / std::ldexp(1.0, _zoomLevel - kScaleZeroLevel);
    const std::int64_t dx = truncatedWithin(deltaX / factor, kMaxWorldPixel);
    const std::int64_t dy = truncatedWithin(deltaY / factor, kMaxWorldPixel);
    const std::int64_t x = pixelXOfLongitude(_centerLon, _zoomLevel) + dx;
    const std::int64_t y = pixelYOfLatitude(_centerLat, _zoomLevel) + dy;
    // The centre goes to the middle of its pixel: the latitude of a pixel's corner often converts back to the
    // pixel above it, and a pan in small steps would creep north by a pixel per step.
    _centerLon = longitudeOfPixelX(static_cast<double>(x) + 0.5, _zoomLevel);
    _centerLat = latitudeOfPixelY(static_cast<double>(y) + 0.5, _zoomLevel);
    calcDisplayTileRange();
}

void MapPainterInformation::forceMove(double lat, double lon, std::optional<int> forceZoomLevel)
{
    if (!std::isfinite(lat) || !std::isfinite(lon)) {
        return;
    }
    double factor = 1.0;
    if (forceZoomLevel) {
        // Any level this far out ends at a bound of the scale; holding it keeps the factor finite.
        factor = std::ldexp(1.0, std::clamp(*forceZoomLevel, -kFarZoomLevel, kFarZoomLevel) - _zoomLevel);
    }
    setLocation(lat, lon, _scale * factor);
}

QPointF MapPainterInformation::calcPinOffsetFromLatLon(double lat, double lon) const
{
    const std::int64_t dx = pixelXOfLongitude(lon, _zoomLevel) - pixelXOfLongitude(_centerLon, _zoomLevel);
    const std::int64_t dy = pixelYOfLatitude(lat, _zoomLevel) - pixelYOfLatitude(_centerLat, _zoomLevel);
    return {std::trunc(_displayWidth / 2) + static_cast<double>(dx) * _displayScale,
            std::trunc(_displayHeight / 2) + static_cast<double>(dy) * _displayScale};
}

double MapPainterInformation::calcLatFromOffset(double y) const
{
    const double pixel = (y - std::trunc(_displayHeight / 2)) / _displayScale +
                         static_cast<double>(pixelYOfLatitude(_centerLat, _zoomLevel));
    return latitudeOfPixelY(pixel, _zoomLevel);
}

double MapPainterInformation::calcLonFromOffset(double x) const
{
    const double pixel = (x - std::trunc(_displayWidth / 2)) / _displayScale +
                         static_cast<double>(pixelXOfLongitude(_centerLon, _zoomLevel));
    return longitudeOfPixelX(pixel, _zoomLevel);
}

QList<MapTile> MapPainterInformation::getMapTiles() const
{
    QList<MapTile> tiles;
    const double halfWidth = std::trunc(_displayWidth / 2);
    const double halfHeight = std::trunc(_displayHeight / 2);
    // The layer below is drawn at twice the display scale.
    double scale = 2 * _displayScale;
    for (const int level : {_zoomLevel - 1, _zoomLevel}) {
        if (level < kMinZoomLevel) {
            scale /= 2;
            continue;
        }
        if (level > kMaxZoomLevel) {
            break;
        }
        MapPainterInformation layer;
        layer.setDeviceSize(_displayWidth, _displayHeight);
        layer.setMapType();
        layer.setLocation(_centerLat, _centerLon, _scale, level);
        const double originX = layer._offsetX * scale + halfWidth;
        const double originY = layer._offsetY * scale + halfHeight;
        const double size = scale * kTileSize;
        for (int x = layer._tileStartX; x <= layer._tileEndX; ++x) {
            for (int y = layer._tileStartY; y <= layer._tileEndY; ++y) {
                const MapTile tile{.x = x,
                                   .y = y,
                                   .zoomLevel = level,
                                   .width = kTileSize,
                                   .height = kTileSize,
                                   .displayScale = scale,
                                   .offsetX = originX + (x - layer._tileCenterX) * size,
                                   .offsetY = originY + (y - layer._tileCenterY) * size};
                // Past ±180° the world repeats; above and below the grid there is nothing to ask for.
                if (const std::optional<MapTile> onGrid = tile.onGrid()) {
                    tiles.append(*onGrid);
                }
            }
        }
        scale /= 2;
    }
    return tiles;
}

int MapPainterInformation::zoomLevelFromScale(double scale)
{
    if (std::isnan(scale) || scale <= 0) {
        return kMinZoomLevel;
    }
    if (std::isinf(scale)) {
        return kMaxZoomLevel;
    }
    return std::clamp(kScaleZeroLevel + foldScale(scale).power, kMinZoomLevel, kMaxZoomLevel);
}

double MapPainterInformation::calcDisplayScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0) {
        return 1.0;
    }
    return foldScale(scale).displayScale;
}

std::int64_t MapPainterInformation::pixelXOfLongitude(double lon, int zoomLevel)
{
    // Floored rather than truncated, so that west of the antimeridian pixel, tile and offset still agree.
    return flooredWithin(halfWorld(zoomLevel) * (lon / 180 + 1), kMaxWorldPixel);
}

std::int64_t MapPainterInformation::pixelYOfLatitude(double lat, int zoomLevel)
{
    // ±90° has no finite pixel.
    const double bounded = std::clamp(lat, -kMaxLatitude, kMaxLatitude);
    const double s = std::sin(bounded * kPi / 180);
    const double y = (halfWorld(zoomLevel) / kPi) * (-0.5 * std::log((1 + s) / (1 - s)) + poleTerm());
    return truncatedWithin(y, kMaxWorldPixel);
}

double MapPainterInformation::longitudeOfPixelX(double x, int zoomLevel)
{
    return (x / halfWorld(zoomLevel) - 1) * 180;
}

double MapPainterInformation::latitudeOfPixelY(double y, int zoomLevel)
{
    const double d = -y * kPi / halfWorld(zoomLevel) + poleTerm();
    return std::asin(std::tanh(d)) * kDegreesPerRadian;
}

bool MapPainterInformation::storeBoundedScale(double scale)
{
    bool bounded = true;
    if (scale < _minScale) {
        scale = _minScale;
    } else if (scale > _maxScale) {
        scale = _maxScale;
    } else {
        bounded = false;
    }
    const ScaleFold fold = foldScale(scale);
    _scale = fold.scale;
    _displayScale = fold.displayScale;
    return bounded;
}

void MapPainterInformation::calcDisplayTileRange()
{
    const std::int64_t x = pixelXOfLongitude(_centerLon, _zoomLevel);
    const std::int64_t y = pixelYOfLatitude(_centerLat, _zoomLevel);
    const std::int64_t centerX = floorDivide(x, kTileSize);
    const std::int64_t centerY = floorDivide(y, kTileSize);
    _tileCenterX = static_cast<int>(centerX);
    _tileCenterY = static_cast<int>(centerY);
    _offsetX = -static_cast<int>(euclideanModulo(x, kTileSize));
    _offsetY = -static_cast<int>(euclideanModulo(y, kTileSize));
    // The on-screen size of one tile: twice as large when the level is one below the scale's.
    const double tile = _scale / std::ldexp(1.0, _zoomLevel - kScaleZeroLevel) * kTileSize;
    const std::int64_t halfX = truncatedWithin(_displayWidth / tile, kMaxTilesAcross) / 2;
    const std::int64_t halfY = truncatedWithin(_displayHeight / tile, kMaxTilesAcross) / 2;
    _tileStartX = static_cast<int>(centerX - halfX - 1);
    _tileEndX = static_cast<int>(centerX + halfX + 1);
    _tileStartY = static_cast<int>(centerY - halfY - 1);
    _tileEndY = static_cast<int>(centerY + halfY + 1);
}

std::shared_ptr<MapPainterInformation> map_detail::makeMapPainterInformation(Ref)
{
    const std::shared_ptr<Location> base = SharedPreference::getLocation();
    const double latitude = base && base->latitude ? *base->latitude : MapPainterInformation::kDefaultLatitude;
    const double longitude = base && base->longitude ? *base->longitude : MapPainterInformation::kDefaultLongitude;
    return std::make_shared<MapPainterInformation>(latitude, longitude);
}

} // namespace hv
