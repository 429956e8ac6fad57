#pragma once

#include <QImage>
#include <QPainterPath>

namespace hv {

// The standard deviation of a shadow's blur radius, as the map's shadows define it (16 gives about 9.74).
[[nodiscard]] constexpr qreal shadowSigma(qreal blurRadius)
{
    return blurRadius * 0.57735 + 0.5;
}

// Blurs an 8-bit alpha mask in place with three box passes, each horizontal then vertical, that approach a
// Gaussian of `sigma` pixels. Outside the image counts as transparent, so the mask needs room around its shape.
void blurAlphaMask(QImage &mask, qreal sigma);
// How many pixels that blur carries a shape's edge: beyond it a shadow is exactly transparent, and a column
// farther than this from every change along a shape is exactly the same as its neighbours.
[[nodiscard]] int shadowReach(qreal sigma);

// A black shadow, premultiplied, of a path given in logical pixels with its origin at `origin` in the image:
// the path's mask at the pixel ratio, blurred once, at `opacity`. The image has the given logical size.
[[nodiscard]] QImage shadowImage(const QPainterPath &path, QSizeF logicalSize, QPointF origin, qreal devicePixelRatio,
                                 qreal blurRadius, qreal opacity);
// The same for a mask already drawn (its alpha is taken), of the image's size and pixel ratio.
[[nodiscard]] QImage shadowImage(const QImage &shape, qreal blurRadius, qreal opacity);

} // namespace hv
