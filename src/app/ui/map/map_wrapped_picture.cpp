#include "ui/map/map_wrapped_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include <QPainter>
#include <QRegion>

namespace hv {

namespace {

int devicePixels(qreal logical, qreal ratio)
{
    return static_cast<int>(std::round(logical * ratio));
}

// The picture's size round a map of `view` device pixels: a whole number of device pixels round the map, so
// that everything lands on the pixels it would on the map.
QSize pictureSize(QSize view, qreal ratio)
{
    const int margin = devicePixels(MapWrappedPicture::kMargin, ratio);
    return {view.width() + 2 * margin, view.height() + 2 * margin};
}

} // namespace

qsizetype MapWrappedPicture::bytesFor(QSize view, qreal ratio)
{
    const QSize pixels = pictureSize(view, ratio);
    return qsizetype(pixels.width()) * pixels.height() * 4;
}

QRectF MapWrappedPicture::logical(const QRect &pixels) const
{
    return {QPointF(pixels.topLeft()) / _ratio, QSizeF(pixels.size()) / _ratio};
}

template <class Piece>
void MapWrappedPicture::forEachPiece(const QRect &area, Piece piece) const
{
    const int width = _image.width();
    const int height = _image.height();
    const auto wrapped = [](int value, int size) { return ((value % size) + size) % size; };
    const int x = wrapped(area.left() - _anchor.x(), width);
    const int y = wrapped(area.top() - _anchor.y(), height);
    const int leftWidth = std::min(area.width(), width - x);
    const int topHeight = std::min(area.height(), height - y);
    for (const auto &[column, columns, plainX] :
         {std::tuple{x, leftWidth, 0}, std::tuple{0, area.width() - leftWidth, leftWidth}}) {
        for (const auto &[row, rows, plainY] :
             {std::tuple{y, topHeight, 0}, std::tuple{0, area.height() - topHeight, topHeight}}) {
            if (columns > 0 && rows > 0) {
                piece(QRect(column, row, columns, rows), area.topLeft() + QPoint(plainX, plainY));
            }
        }
    }
}

bool MapWrappedPicture::make(QSize view, qreal ratio, qsizetype budget, const QColor &background,
                             const PaintArea &paint)
{
    drop();
    if (bytesFor(view, ratio) > budget) {
        return false;
    }
    const int margin = devicePixels(kMargin, ratio);
    _ratio = ratio;
    _background = background;
    _image = QImage(pictureSize(view, ratio), QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(ratio);
    _image.fill(background);
    _window = QRect(QPoint(-margin, -margin), _image.size());
    _anchor = _window.topLeft();
    const QRectF area = logical(_window);
    QPainter painter(&_image);
    painter.translate(-area.topLeft());
    paint(painter, area);
    return true;
}

void MapWrappedPicture::drop()
{
    _image = QImage();
}

QRect MapWrappedPicture::windowFor(const QRect &view) const
{
    const int margin = devicePixels(kMargin, _ratio);
    const int step = devicePixels(kStep, _ratio);
    const QPoint centred = view.topLeft() - QPoint(margin, margin);
    const QPoint off = centred - _window.topLeft();
    bool alongX = std::abs(off.x()) > step;
    bool alongY = std::abs(off.y()) > step;
    // Two strips on one frame would make it the slowest of the pan: while the map still lies in the picture, it
    // follows along the axis it is further off first, and along the other on a later frame.
    if (alongX && alongY && _window.contains(view)) {
        alongX = std::abs(off.x()) >= std::abs(off.y());
        alongY = !alongX;
    }
    return {QPoint(alongX ? centred.x() : _window.left(), alongY ? centred.y() : _window.top()), _window.size()};
}

int MapWrappedPicture::slideTo(const QRect &window, const PaintArea &paint)
{
    const QRegion strips = QRegion(window).subtracted(QRegion(_window));
    _window = window;
    for (const QRect &strip : strips) {
        repaint(strip, paint);
    }
    return int(strips.rectCount());
}

void MapWrappedPicture::repaint(const QRect &area, const PaintArea &paint)
{
    const QRect strip = area & _window;
    if (strip.isEmpty()) {
        return;
    }
    // Painted on its own, everything reaching it clipped to it, then copied into the pixels it takes over.
    QImage fresh(strip.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.setDevicePixelRatio(_ratio);
    fresh.fill(_background);
    const QRectF logicalArea = logical(strip);
    {
        QPainter painter(&fresh);
        painter.translate(-logicalArea.topLeft());
        paint(painter, logicalArea);
    }
    forEachPiece(strip, [&](const QRect &target, QPoint plane) {
        const QPoint from = plane - strip.topLeft();
        for (int row = 0; row < target.height(); ++row) {
            std::memcpy(_image.scanLine(target.top() + row) + std::size_t(target.left()) * 4,
                        fresh.constScanLine(from.y() + row) + std::size_t(from.x()) * 4,
                        std::size_t(target.width()) * 4);
        }
    });
}

void MapWrappedPicture::blit(QPainter &painter, const QRect &view, QPoint shift) const
{
    painter.save();
    if (_background.alpha() == 255) {
        // A copy, not a blend.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    forEachPiece(view & _window, [&](const QRect &source, QPoint plane) {
        const QRectF target(QPointF(plane + shift) / _ratio, QSizeF(source.size()) / _ratio);
        painter.drawImage(target, _image, QRectF(source));
    });
    painter.restore();
}

} // namespace hv
