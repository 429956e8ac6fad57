/*
 * Makes a soft black shadow from a path or an image: the path is drawn into an image, its alpha
 * becomes a mask, three box averages blur the mask, and the result is scaled by the opacity. The
 * blur does not enlarge the image, so the shape needs a clear margin on each side or its shadow is
 * cut off. shadowReach gives that margin from the same box widths the blur uses, in the pixels
 * sigma is measured in.
 */
#include "ui/map/marker/marker_shadow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QPainter>

namespace hv {

namespace {

constexpr int kPasses = 3;

// The widths of three boxes whose repeated average approaches a Gaussian of sigma: odd widths wl and wl + 2,
// the first m boxes the narrower.
std::array<int, kPasses> boxWidths(qreal sigma)
{
    // For sigma 2 the root of 17 is cut to 4 and made odd, 3, so the wider box is 5. The ideal
    // count of 1.5 rounds to 2, giving 3, 3 and 5. An odd box has a middle pixel, so the blur does
    // not shift the shape.
    const qreal variance = sigma * sigma;
    int lower = static_cast<int>(std::floor(std::sqrt(12 * variance / kPasses + 1)));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const qreal ideal =
        (12 * variance - kPasses * lower * lower - 4 * kPasses * lower - 3 * kPasses) / (-4.0 * lower - 4);
    const int narrower = static_cast<int>(std::lround(ideal));
    std::array<int, kPasses> widths{};
    for (int i = 0; i < kPasses; ++i) {
        widths[static_cast<std::size_t>(i)] = i < narrower ? lower : upper;
    }
    return widths;
}

// One box average over `count` values `stride` apart, zeros beyond both ends.
void boxLine(uchar *line, int count, qsizetype stride, int radius, std::vector<uchar> &scratch)
{
    // The line is overwritten in place, while values already replaced must still leave the sum, so
    // they are read from a copy.
    scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        scratch[static_cast<std::size_t>(i)] = line[i * stride];
    }
    const int width = 2 * radius + 1;
    int sum = 0;
    // Loads the values before the first one to enter, at index `radius`; a line shorter than the
    // radius is loaded whole.
    for (int i = 0; i < std::min(radius, count); ++i) {
        sum += scratch[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < count; ++i) {
        const int entering = i + radius;
        const int leaving = i - radius - 1;
        if (entering < count) {
            sum += scratch[static_cast<std::size_t>(entering)];
        }
        if (leaving >= 0) {
            sum -= scratch[static_cast<std::size_t>(leaving)];
        }
        // Divides by the full width at the ends too, with half of it added to round: 0, 90, 0 at
        // radius 1 becomes 30, 30, 30.
        line[i * stride] = static_cast<uchar>((sum + width / 2) / width);
    }
}

} // namespace

int shadowReach(qreal sigma)
{
    if (sigma <= 0) {
        return 0;
    }
    int reach = 0;
    for (const int box : boxWidths(sigma)) {
        // Each pass spreads the shape by its box's radius, so the radii add up: boxes 3, 3 and 5
        // reach 1 + 1 + 2 = 4.
        reach += (box - 1) / 2;
    }
    return reach;
}

void blurAlphaMask(QImage &mask, qreal sigma)
{
    Q_ASSERT(mask.format() == QImage::Format_Alpha8);
    if (sigma <= 0 || mask.isNull()) {
        return;
    }
    const int width = mask.width();
    const int height = mask.height();
    // Rows may be padded, so the step down a column is the bytes per line and not the width.
    const qsizetype stride = mask.bytesPerLine();
    uchar *bits = mask.bits();
    std::vector<uchar> scratch;
    for (const int box : boxWidths(sigma)) {
        const int radius = (box - 1) / 2;
        if (radius == 0) {
            continue;
        }
        // A row pass followed by a column pass equals a square box average, at a cost that does
        // not grow with the radius.
        for (int y = 0; y < height; ++y) {
            boxLine(bits + y * stride, width, 1, radius, scratch);
        }
        for (int x = 0; x < width; ++x) {
            boxLine(bits + x, height, stride, radius, scratch);
        }
    }
}

QImage shadowImage(const QImage &shape, qreal blurRadius, qreal opacity)
{
    QImage mask = shape.convertToFormat(QImage::Format_Alpha8);
    const qreal ratio = shape.devicePixelRatio();
    // The blur radius is in logical pixels, the mask in device pixels.
    blurAlphaMask(mask, shadowSigma(blurRadius) * ratio);
    // Black at the blurred coverage times the opacity; premultiplied black is alpha alone.
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    // The opacity in 256ths: 0.5 gives 128, which turns coverage 255 into 127, and 1 gives 256,
    // which leaves it at 255.
    const int scale = static_cast<int>(std::lround(std::clamp<qreal>(opacity, 0, 1) * 256));
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *from = mask.constScanLine(y);
        auto *to = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            to[x] = qRgba(0, 0, 0, (from[x] * scale) >> 8);
        }
    }
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

QImage shadowImage(const QPainterPath &path, QSizeF logicalSize, QPointF origin, qreal devicePixelRatio,
                   qreal blurRadius, qreal opacity)
{
    // Rounded up so that a partly covered last pixel is kept: 10.5 at ratio 1.5 is 15.75, so 16.
    const QSize pixels(static_cast<int>(std::ceil(logicalSize.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(logicalSize.height() * devicePixelRatio)));
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(devicePixelRatio);
    shape.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read below.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(origin);
        painter.fillPath(path, Qt::black);
    }
    return shadowImage(shape, blurRadius, opacity);
}

} // namespace hv
