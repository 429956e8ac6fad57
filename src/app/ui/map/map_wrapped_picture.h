#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>

class QPainter;

namespace hv {

// A picture of part of the map's plane (the map's logical pixels at some moment, fixed while the map pans), a
// margin larger than the map, that a pan only moves. It wraps round at its edges (a torus of device pixels):
// once the map has moved a step off its centre, the picture follows it by painting only the strip it now
// reaches anew, into the pixels of the strip it left, and a frame blits it in up to four pieces. Its owner
// decides when what it paints changed otherwise, and paints that area again or drops it.
class MapWrappedPicture final
{
public:
    // Paints what reaches `area` (the plane's logical pixels) with `painter`, whose coordinates are the plane's.
    using PaintArea = std::function<void(QPainter &painter, const QRectF &area)>;

    // How far the picture reaches beyond each side of the map, in logical pixels.
    static constexpr qreal kMargin = 256;
    // How far the map moves off the picture's centre, along either axis, before the picture follows it. A frame
    // that paints a strip is the dearest of a pan: narrow strips keep it near the others.
    static constexpr qreal kStep = 32;

    // The picture's size in bytes for a map of `view` device pixels at `ratio`.
    [[nodiscard]] static qsizetype bytesFor(QSize view, qreal ratio);

    // Makes the picture round the map's `view` device pixels at `ratio` (the map's top left is the plane's
    // origin), filled with `background` and then painted whole; false, and no picture, beyond `budget`.
    bool make(QSize view, qreal ratio, qsizetype budget, const QColor &background, const PaintArea &paint);
    void drop();
    [[nodiscard]] bool isNull() const { return _image.isNull(); }
    [[nodiscard]] qsizetype sizeInBytes() const { return _image.sizeInBytes(); }
    [[nodiscard]] qreal ratio() const { return _ratio; }
    // The plane's device pixels the picture holds.
    [[nodiscard]] QRect window() const { return _window; }

    // The window the picture follows a map whose device pixels on the plane are `view` to: the same, or
    // centred on it along each axis it moved more than a step off; along one of them only while `view` still
    // lies in the window, so that a frame paints one strip.
    [[nodiscard]] QRect windowFor(const QRect &view) const;
    // Moves the window to `window`, painting the strips it newly reaches; the rest keeps its pixels. Returns
    // the number of strips painted.
    int slideTo(const QRect &window, const PaintArea &paint);
    // Paints `area` (the plane's device pixels, clipped to the window) anew.
    void repaint(const QRect &area, const PaintArea &paint);
    // Draws the plane's device pixels `view` onto the painter's device pixels shifted by `shift` from them:
    // whole device pixels on both sides, no scaling. An opaque picture replaces what lies below.
    void blit(QPainter &painter, const QRect &view, QPoint shift) const;

private:
    // Calls `piece` for the parts of `area` (on the plane, inside the window) as they lie in the image.
    template <class Piece>
    void forEachPiece(const QRect &area, Piece piece) const;
    [[nodiscard]] QRectF logical(const QRect &pixels) const;

    QImage _image;
    qreal _ratio = 1;
    QColor _background;
    // The plane's pixel `_anchor` is the image's (0, 0); pixels wrap round the image's edges.
    QRect _window;
    QPoint _anchor;
};

} // namespace hv
