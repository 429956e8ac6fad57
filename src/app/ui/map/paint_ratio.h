#pragma once

#include <cmath>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QSizeF>

namespace hv {

// The pixel ratio a painter paints at: that of the device its engine writes to. A widget rendered into an image
// (QWidget::render) paints through the image's engine, at the image's ratio, while its painter's device is still
// the widget.
inline qreal paintRatioOf(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device =
        engine != nullptr && engine->paintDevice() != nullptr ? engine->paintDevice() : painter.device();
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

// The nearest device pixel, a half rounding up on both sides of zero: a marker lands on the same pixels however
// far by whole device pixels the painter's origin lies from the map's (a picture of the map's plane).
inline QPointF onDevicePixel(QPointF point, qreal ratio)
{
    return {std::floor(point.x() * ratio + 0.5) / ratio, std::floor(point.y() * ratio + 0.5) / ratio};
}

// The device pixels that cover a logical size.
inline QSize devicePixels(QSizeF logical, qreal ratio)
{
    return {static_cast<int>(std::ceil(logical.width() * ratio)),
            static_cast<int>(std::ceil(logical.height() * ratio))};
}

} // namespace hv
