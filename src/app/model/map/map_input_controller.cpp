#include "model/map/map_input_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QLineF>

#include "model/map/map_painter_information.h"
#include "platform/clock.h"

namespace hv {

MapInputController::MapInputController(std::shared_ptr<MapPainterInformation> viewport, Clock *clock,
                                       MapGestureListener *listener)
    : _viewport(std::move(viewport)), _clock(clock), _listener(listener)
{}

MapInputController::~MapInputController() = default;

void MapInputController::pointerDown(QPointF position, Qt::MouseButtons buttons, MapPointerKind kind, bool onPin)
{
    if (onPin) {
        _isDraggable = false;
    }
    // A second button joining a press ends its tap and long press; only a lone primary press can become one.
    const bool firstPrimary = buttons == Qt::LeftButton && !_pressStart && !_longPressFired;
    endGesture();
    if (firstPrimary) {
        _pressStart = position;
        _pressKind = kind;
        if (_clock) {
            _longPressTimer = _clock->singleShot(kLongPressTime, [this] { fireLongPress(); });
        }
    } else if (kind == MapPointerKind::mouse && buttons == Qt::RightButton && _listener) {
        _listener->onSecondaryPress(position);
    }
}

void MapInputController::fireLongPress()
{
    // The timer dies with this call's handle; keep the position first.
    const QPointF at = _pressStart.value_or(QPointF());
    _longPressTimer.reset();
    _pressStart.reset();
    _longPressFired = true;
    if (_isSelectingCautionPoint) {
        return;
    }
    if (_listener) {
        _listener->onLongPressStart(at);
    }
    _isDraggable = false;
}

bool MapInputController::pointerMove(QPointF position, double dx, double dy)
{
    if (_pressStart) {
        const double slop = _pressKind == MapPointerKind::touch ? kTouchSlop : kMouseSlop;
        if (QLineF(*_pressStart, position).length() > slop) {
            endGesture();
        }
    }
    return drag(dx, dy);
}

void MapInputController::pointerUp(QPointF position, Qt::MouseButtons buttons)
{
    if (buttons != Qt::NoButton) {
        // Another button is still down: whatever this was, it is no tap.
        endGesture();
        return;
    }
    const bool tapped = _pressStart.has_value();
    endGesture();
    // The end of a long press, or the release of the pin: the map pans again.
    _longPressFired = false;
    _isDraggable = true;
    if (tapped && _listener) {
        _listener->onTap(position);
    }
}

void MapInputController::pointerCancel()
{
    endGesture();
    _longPressFired = false;
    _isDraggable = true;
}

void MapInputController::endGesture()
{
    _pressStart.reset();
    _longPressTimer.reset();
}

void MapInputController::hover(QPointF position)
{
    if (_listener) {
        _listener->onHover(position);
    }
}

void MapInputController::leave()
{
    if (_listener) {
        _listener->onHover(std::nullopt);
    }
}

bool MapInputController::drag(double dx, double dy)
{
    if (!_isDraggable) {
        return false;
    }
    if (_isSliderInUse || !std::isfinite(dx) || !std::isfinite(dy)) {
        return true;
    }
    // The map follows the pointer: the centre moves against it.
    const double panX = _dragRemainderX - dx;
    const double panY = _dragRemainderY - dy;
    _viewport->move(_viewport->scale(), panX, panY);
    // At an unchanged scale move converts screen pixels to world pixels by the display scale and drops the
    // fraction towards zero; keep that fraction for the next event.
    const double factor = _viewport->displayScale();
    _dragRemainderX = panX - std::trunc(panX / factor) * factor;
    _dragRemainderY = panY - std::trunc(panY / factor) * factor;
    return true;
}

bool MapInputController::wheel(double d)
{
    if (!std::isfinite(d)) {
        return false;
    }
    if ((_wheelDelta >= 0 && d > 0) || (_wheelDelta <= 0 && d < 0)) {
        _wheelDelta += d;
    } else {
        // A change of direction, or d = 0, starts a new sum.
        _wheelDelta = d;
    }
    double scale = _viewport->scale();
    if (_wheelDelta > 0 && _wheelDelta >= 3 * d) {
        scale = calcScale(-1, scale);
        _wheelDelta = 0;
    } else if (_wheelDelta < 0 && _wheelDelta <= 3 * d) {
        scale = calcScale(+1, scale);
        _wheelDelta = 0;
    }
    // Also when the scale stays (between steps, or at a bound): the pins go either way.
    zoomTo(scale);
    return true;
}

void MapInputController::pinchStart()
{
    _pinchScale = 1.0;
}

bool MapInputController::pinchUpdate(double s)
{
    if (s == 1.0 || !std::isfinite(s) || s <= 0) {
        return false;
    }
    zoomTo(s / _pinchScale * _viewport->scale());
    _pinchScale = s;
    return true;
}

bool MapInputController::pinchEnd(double velocity)
{
    if (velocity == 0 || std::isnan(velocity)) {
        return false;
    }
    // The nearest zoom level, halves rounded away from zero (log2 2.8 = 1.49 gives 2, log2 3.1 gives 4).
    const auto power = static_cast<int>(std::round(std::log2(_viewport->scale())));
    zoomTo(std::ldexp(1.0, power));
    return true;
}

double MapInputController::calcScale(int step, double scale)
{
    return std::ldexp(scale, step);
}

void MapInputController::zoomTo(double scale)
{
    _viewport->move(scale);
    _dragRemainderX = 0;
    _dragRemainderY = 0;
}

std::optional<double> PinchVelocityTracker::cumulativeScale(double startDistance, double distance)
{
    if (!std::isfinite(startDistance) || !std::isfinite(distance) || startDistance <= 0 || distance <= 0) {
        return std::nullopt;
    }
    return distance / startDistance;
}

void PinchVelocityTracker::addSample(Clock::time_point time, double scale)
{
    if (!std::isfinite(scale)) {
        return;
    }
    while (!_samples.empty() && _samples.front().time < time - kWindow) {
        _samples.pop_front();
    }
    _samples.push_back({time, scale});
}

double PinchVelocityTracker::velocity(Clock::time_point now) const
{
    const Sample *first = nullptr;
    const Sample *last = nullptr;
    int count = 0;
    for (const Sample &sample : _samples) {
        if (sample.time >= now - kWindow && sample.time <= now) {
            if (!first) {
                first = &sample;
            }
            last = &sample;
            ++count;
        }
    }
    if (count < 2) {
        return 0.0;
    }
    // Samples of one instant still count as motion when the scale changed.
    const auto elapsed = std::max(std::chrono::duration<double>(last->time - first->time),
                                  std::chrono::duration<double>(std::chrono::milliseconds(1)));
    return (last->scale - first->scale) / elapsed.count();
}

} // namespace hv
