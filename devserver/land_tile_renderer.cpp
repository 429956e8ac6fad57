/*
 * Draws land tiles in two stages, so that the costly projection happens once. The constructor
 * turns each ring of degrees into world units and stores its bounds; render() then scales the
 * stored points to the pixels of one tile, cuts them with clipRing() and fills what is left as a
 * single path. The box passed at construction limits where land may appear at all. renderPng() is
 * render() followed by PNG encoding.
 */
#include "land_tile_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "tile_generator.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

constexpr int kLandTileRendererSize = 256;
// Land is cut a little beyond the tile, so the cut's runs along its edges stay out of sight.
constexpr double kMargin = 2.0;
// Points closer than this to the one before add nothing a pixel would show (pixels).
constexpr double kThinning = 1.0 / 16;
// The Web Mercator limit: at this latitude asinh(tan(latitude)) is pi, so world y reaches 0 in the
// north and 1 in the south and the map is square.
constexpr double kMaxLatitude = 85.05112878;
constexpr int kCreditPixelSize = 9;
constexpr int kCreditBottomMargin = 2;

// Clamping the latitude keeps the tangent finite near the poles. Longitude 120 gives x = 300 / 360
// = 0.833, and the equator gives y = 0.5.
QPointF worldOf(QPointF lonLat)
{
    const double latitude = std::clamp(lonLat.y(), -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
    return {(lonLat.x() + 180) / 360, 0.5 - std::asinh(std::tan(latitude)) / (2 * std::numbers::pi)};
}

QRectF worldOf(const QRectF &lonLat)
{
    // Latitude grows north and world y south: the box's bottom (north) becomes the top.
    return {worldOf(QPointF(lonLat.left(), lonLat.bottom())), worldOf(QPointF(lonLat.right(), lonLat.top()))};
}

void drawCredit(QImage &image)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(u"sans-serif"_s);
    font.setPixelSize(kCreditPixelSize);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(LandTileRenderer::kCreditText));
    painter.drawText(QRect(0, 0, kLandTileRendererSize, kLandTileRendererSize - kCreditBottomMargin),
                     Qt::AlignHCenter | Qt::AlignBottom, LandTileRenderer::credit());
}

} // namespace

LandTileRenderer::LandTileRenderer(const QList<LandRing> &rings, const QRectF &box) : _box(worldOf(box))
{
    _rings.reserve(rings.size());
    for (const LandRing &ring : rings) {
        Ring world;
        world.points.reserve(ring.size());
        for (const QPointF &point : ring) {
            world.points.append(worldOf(point));
        }
        world.bounds = boundsOf(world.points);
        _rings.push_back(std::move(world));
    }
}

QString LandTileRenderer::credit()
{
    return u"© OpenStreetMap contributors"_s;
}

QImage LandTileRenderer::render(int z, int x, int y) const
{
    QImage image(kLandTileRendererSize, kLandTileRendererSize, QImage::Format_RGB32);
    image.fill(kSea);
    if (z >= 0 && z <= kMaxZoom) {
        // Both are doubles because at zoom 30 a tile number times 256 reaches about 2^38, too much
        // for an int.
        const double scale = std::ldexp(double(kLandTileRendererSize), z); // pixels across the world
        const QPointF origin(double(x) * kLandTileRendererSize, double(y) * kLandTileRendererSize);
        // Where land may be drawn, in this tile's pixels: the tile and its margin, within the box.
        const QRectF box(_box.topLeft() * scale - origin, _box.bottomRight() * scale - origin);
        const QRectF area =
            QRectF(-kMargin, -kMargin, kLandTileRendererSize + 2 * kMargin, kLandTileRendererSize + 2 * kMargin) & box;
        // The intersection is empty when the tile lies wholly outside the box; the image then
        // stays plain sea.
        if (!area.isEmpty()) {
            // The drawing area back in world units, so that a ring can be skipped by its stored
            // bounds before any of its points are scaled.
            const QRectF worldArea((area.topLeft() + origin) / scale, (area.bottomRight() + origin) / scale);
            // One path takes all rings, since even-odd counts crossings over the whole path: a
            // lake lies inside an outer ring and a hole, two crossings, and stays sea.
            QPainterPath land;
            land.setFillRule(Qt::OddEvenFill);
            QList<QPointF> pixels;
            for (const Ring &ring : _rings) {
                if (!ring.bounds.intersects(worldArea)) {
                    continue;
                }
                pixels.clear();
                pixels.reserve(ring.points.size());
                for (const QPointF &point : ring.points) {
                    pixels.append(point * scale - origin);
                }
                QPolygonF polygon;
                for (const QPointF &point : clipRing(pixels, area)) {
                    // The distance is taken from the last point kept, so small steps add up: with
                    // steps of 0.04 pixels every second point is kept, as 0.08 exceeds 0.0625.
                    if (polygon.isEmpty() || std::abs(point.x() - polygon.last().x()) > kThinning ||
                        std::abs(point.y() - polygon.last().y()) > kThinning) {
                        polygon.append(point);
                    }
                }
                if (polygon.size() >= 3) {
                    land.addPolygon(polygon);
                    land.closeSubpath();
                }
            }
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(land, QColor::fromRgb(kLand));
        }
    }
    // Outside the zoom check, so tiles of plain sea carry the credit too. The painter above has
    // ended with its block, as an image takes only one active painter at a time.
    if (x % 4 == 0 && y % 4 == 0) {
        drawCredit(image);
    }
    return image;
}

QByteArray LandTileRenderer::renderPng(int z, int x, int y) const
{
    return encodeImage(render(z, x, y), "PNG");
}

} // namespace hv::dev
