#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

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

} // namespace hv
