/*
 * Paints bubble shadows without blurring each one anew. paint() turns a bubble's size into device
 * pixels and asks shadow() for a pixmap, which comes from the budgeted cache, is stretched from
 * the template of that height, or is blurred directly when the template does not fit.
 * shadowTemplate() blurs once per pair of height and pixel ratio. Both stores fill on demand, so
 * clear() may come between paints.
 */
#include "ui/map/marker/bubble_shadow_cache.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "ui/map/marker/map_bubble_border.h"
#include "ui/map/marker/map_marker_painter.h"
#include "ui/map/marker/marker_shadow.h"
#include "ui/map/paint_ratio.h"

namespace hv {

namespace {

constexpr qreal kBubbleShadowCacheMargin = MapMarkerGeometry::kShadowMargin;

} // namespace

// Covers the same three fields as the defaulted equality, since equal keys must hash alike.
size_t qHash(const BubbleShadowCache::Key &key, size_t seed)
{
    return qHashMulti(seed, key.width, key.height, key.ratio);
}

BubbleShadowCache::BubbleShadowCache(qsizetype budgetKiB) : _shadows(budgetKiB) {}

BubbleShadowCache::~BubbleShadowCache() = default;

void BubbleShadowCache::paint(QPainter &painter, QPointF origin, QSizeF size)
{
    const qreal ratio = paintRatioOf(painter);
    const QSize pixels = devicePixels(
        QSizeF(size.width() + 2 * kBubbleShadowCacheMargin, size.height() + 2 * kBubbleShadowCacheMargin), ratio);
    // On whole device pixels, where the cached bubbles land too.
    const QPointF at = onDevicePixel(origin, ratio);
    painter.drawPixmap(at, shadow(pixels, size.height(), ratio));
}

// The reference points into _templates and holds only until the next insert or clear(); shadow()
// is done with it before either.
const BubbleShadowCache::Template &BubbleShadowCache::shadowTemplate(qreal height, qreal ratio)
{
    const auto key = std::make_pair(height, ratio);
    if (const auto found = _templates.constFind(key); found != _templates.cend()) {
        return *found;
    }
    const int reach = shadowReach(shadowSigma(MapMarkerPainter::kShadowBlurRadius) * ratio) + 1;
    // The radius outerPath() arrives at: the tail is taken off the height first, and the template
    // is too wide for its width to limit the corners.
    const qreal radius = std::min(MapBubbleBorder::kCornerRadius, (height - MapBubbleBorder::kTailHeight) / 2);
    Template shadow;
    shadow.cap = static_cast<int>(std::ceil((kBubbleShadowCacheMargin + radius) * ratio)) + reach;
    shadow.tailHalf = static_cast<int>(std::ceil(MapBubbleBorder::kTailHeight * ratio)) + reach;
    // One uniform column between each end and the tail zone; an even width puts the tail in the middle.
    const int width = 2 * (shadow.cap + 1 + shadow.tailHalf);
    // With cap 30 and tailHalf 20 the width is 102: end 0 to 29, uniform column 30, tail 31 to 70,
    // uniform column 71, end 72 to 101.
    const QSizeF outer(width / ratio, height + 2 * kBubbleShadowCacheMargin);
    const QRectF body(kBubbleShadowCacheMargin, kBubbleShadowCacheMargin, outer.width() - 2 * kBubbleShadowCacheMargin,
                      height);
    shadow.pixmap =
        QPixmap::fromImage(shadowImage(MapBubbleBorder::outerPath(body), outer, QPointF(0, 0), ratio,
                                       MapMarkerPainter::kShadowBlurRadius, MapMarkerPainter::kBubbleShadowOpacity));
    return _templates.insert(key, shadow).value();
}

QPixmap BubbleShadowCache::shadow(QSize pixels, qreal height, qreal ratio)
{
    const Key key{pixels.width(), pixels.height(), ratio};
    if (const QPixmap *found = _shadows.object(key)) {
        return *found;
    }
    const Template &shadow = shadowTemplate(height, ratio);
    const int width = shadow.pixmap.width();
    QImage image;
    // In a narrower sprite the ends and the tail zone would overlap; the heights must match
    // because rows are copied one to one.
    if (pixels.width() >= width && pixels.height() == shadow.pixmap.height()) {
        // The template's ends and tail copied, the uniform columns between them repeated; in device pixels.
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QImage source = shadow.pixmap.toImage();
        const int rows = pixels.height();
        // With cap 30 and tailHalf 20, a sprite 200 wide has its tail zone at 80 to 119 and 50
        // filled columns on either side; at 201 the extra column goes to the right.
        const int tailStart = pixels.width() / 2 - shadow.tailHalf;
        const int tailEnd = tailStart + 2 * shadow.tailHalf;
        const auto copy = [&](int target, int targetWidth, int from, int sourceWidth) {
            for (int y = 0; y < rows; ++y) {
                const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
                auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < targetWidth; ++x) {
                    out[target + x] = in[from + (sourceWidth == 1 ? 0 : x)];
                }
            }
        };
        copy(0, shadow.cap, 0, shadow.cap);
        copy(shadow.cap, tailStart - shadow.cap, shadow.cap, 1);
        copy(tailStart, 2 * shadow.tailHalf, shadow.cap + 1, 2 * shadow.tailHalf);
        copy(tailEnd, pixels.width() - shadow.cap - tailEnd, width - shadow.cap - 1, 1);
        copy(pixels.width() - shadow.cap, shadow.cap, width - shadow.cap, shadow.cap);
        // Without the ratio the pixmap would be drawn at its device size, twice too large at ratio
        // 2.
        image.setDevicePixelRatio(ratio);
    } else {
        // Too narrow for uniform columns: blurred on its own.
        const QSizeF outer(pixels.width() / ratio, pixels.height() / ratio);
        const QRectF body(kBubbleShadowCacheMargin, kBubbleShadowCacheMargin,
                          outer.width() - 2 * kBubbleShadowCacheMargin, height);
        image = shadowImage(MapBubbleBorder::outerPath(body), outer, QPointF(0, 0), ratio,
                            MapMarkerPainter::kShadowBlurRadius, MapMarkerPainter::kBubbleShadowOpacity);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // QCache refuses (and deletes) an object above its whole budget: a very long label's shadow is drawn uncached.
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    if (cost <= _shadows.maxCost()) {
        // The cache owns this copy and may evict it at a later insert; the pixmap returned shares
        // its pixels and stays valid.
        _shadows.insert(key, new QPixmap(pixmap), cost);
    }
    return pixmap;
}

void BubbleShadowCache::setBudget(qsizetype kib)
{
    // A lower budget evicts at once; templates are not counted in it and stay until clear().
    _shadows.setMaxCost(kib);
}

void BubbleShadowCache::clear()
{
    _templates.clear();
    _shadows.clear();
}

} // namespace hv
