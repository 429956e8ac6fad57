/*
 * Feeds Qt's paint, mouse, touch and wheel events to the map's layers and to the input controller.
 * The controller holds the viewport and recognises gestures: it gets the raw pointer events,
 * answers whether a move, wheel turn or pinch changed the viewport, and calls back through the
 * private listener methods for taps, long presses, secondary presses and hovering. Input code
 * never asks for a repaint itself. It clears the pins after a change, and the pin subscription
 * then marks the layers out of date and schedules the paint, so a new way of moving the map must
 * end in clearPins too.
 */
#include "ui/map/map_layer_widget.h"

#include <cmath>
#include <utility>

#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>

#include "model/map/map_painter_information.h"
#include "ui/common/app_style.h"
#include "ui/map/map_layer.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// A touch screen also sends each touch as mouse events; the map takes the touch events only, or one finger
// would pan twice.
bool fromTouchScreen(const QPointerEvent *event)
{
    const QPointingDevice *device = event->pointingDevice();
    return device != nullptr && device->type() == QInputDevice::DeviceType::TouchScreen;
}

// Gives nullptr both for an unset id and for a finger that this event does not carry. The result
// points into the event's own list, so it must not be kept after the event.
const QEventPoint *pointOf(const QTouchEvent *event, std::optional<int> id)
{
    if (!id) {
        return nullptr;
    }
    for (const QEventPoint &point : event->points()) {
        if (point.id() == *id) {
            return &point;
        }
    }
    return nullptr;
}

} // namespace

MapLayerWidget::MapLayerWidget(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _controller(container.read(mapPainterInformationProvider), &container.clock(), this)
{
    setObjectName(u"mapPageKey"_s);
    // Without this Qt would deliver touches only as mouse events, and the mouse handlers drop
    // those that come from a touch screen.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt no longer erases the widget before a paint, so paintEvent has to cover every pixel, by
    // the white fill or by an opaque bottom layer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Markers answer the hovering pointer.
    setMouseTracking(true);
    // The viewport lives as long as the map: it is disposed with its last listener.
    _viewportSubscription =
        _container.listen(mapPainterInformationProvider, [](const std::shared_ptr<MapPainterInformation> &,
                                                            const std::shared_ptr<MapPainterInformation> &) {});
    // The lists themselves are ignored: the write alone is the signal that the view may have
    // changed.
    _pinSubscription =
        _container.listen(latLonPinProvider, [this](const QList<LatLonMapMarker> &, const QList<LatLonMapMarker> &) {
            onViewportChanged();
        });
    // The callback does nothing; the subscription is held on the flag that resizeEvent reads and
    // clears.
    _firstBuildSubscription = _container.listen(_isFirstBuildProvider, [](bool, bool) {});
    _sliderSubscription =
        _container.listen(_isUsingScaleBarProvider, [this](bool, bool inUse) { _controller.setSliderInUse(inUse); });
}

MapLayerWidget::~MapLayerWidget() = default;

void MapLayerWidget::addLayer(std::unique_ptr<MapLayer> layer)
{
    // The sizes are equal only while every layer so far paints the plane. Adding plane, plane,
    // other, plane leaves two plane layers: at the fourth the sizes are 2 and 3, so it is painted
    // each frame like the third. This keeps the plane layers a prefix of _layers, which paintEvent
    // relies on. The raw pointer stays valid because _layers owns the layer.
    if (layer->paintsPlane() && _planeLayers.size() == _layers.size()) {
        _planeLayers.push_back(layer.get());
    }
    _layers.push_back(std::move(layer));
    update();
}

const std::shared_ptr<MapPainterInformation> &MapLayerWidget::viewport() const
{
    return _controller.viewport();
}

void MapLayerWidget::forceMove(double latitude, double longitude, std::optional<int> forceZoomLevel)
{
    // The move comes first, so that the layers are told of the change when the viewport already
    // has its new place.
    viewport()->forceMove(latitude, longitude, forceZoomLevel);
    clearPins();
}

void MapLayerWidget::setSelectingCautionPoint(bool selecting)
{
    _selectingCautionPoint = selecting;
    _controller.setSelectingCautionPoint(selecting);
    // Replays the last known position, so the cursor hides or comes back at once and not at the
    // next mouse move.
    dispatchHover(_hoverPosition);
}

bool MapLayerWidget::holdsPress(QPointF position) const
{
    for (const auto &layer : _layers) {
        if (layer->hitTest(position)) {
            return true;
        }
    }
    return false;
}

void MapLayerWidget::clearPins()
{
    // Doubles as the notice that the viewport changed: the write comes back through the pin
    // subscription to onViewportChanged.
    _container.notifier(latLonPinProvider).clear();
}

void MapLayerWidget::onViewportChanged()
{
    for (const auto &layer : _layers) {
        layer->viewportChanged();
    }
    // Only schedules a paint, so several changes handled before the next one share a single frame.
    update();
}

void MapLayerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Nothing is painted that a layer covers at once.
    if (_layers.empty() || !_layers.front()->isOpaque()) {
        painter.fillRect(rect(), AppStyle::kWhite);
    }
    const MapPainterInformation &info = *viewport();
    if (!_planeLayers.empty()) {
        // Saved and restored around each painting step, so that a pen, clip or transform set in
        // one does not leak into the next.
        painter.save();
        _plane.paint(painter, info, _planeLayers);
        painter.restore();
    }
    // Starts behind the plane layers, which the picture has just painted: with two of them, at
    // index 2.
    for (auto layer = _layers.begin() + std::ptrdiff_t(_planeLayers.size()); layer != _layers.end(); ++layer) {
        painter.save();
        (*layer)->paint(painter, info);
        painter.restore();
    }
}

void MapLayerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    MapPainterInformation &info = *viewport();
    // The map's own size, not the window's: the outer bounds would count title bar and frame.
    info.setDeviceSize(width(), height());
    // Done while the flag is set, and only after setDeviceSize, so the map type is set with the
    // real size known.
    if (_container.read(_isFirstBuildProvider)) {
        info.setMapType();
        _container.set(_isFirstBuildProvider, false);
    }
    // Moves to the centre it already has: the middle of the map stays put through a resize, and
    // the pins are cleared, which repaints the layers.
    forceMove(info.centerLat(), info.centerLon());
}

void MapLayerWidget::mousePressEvent(QMouseEvent *event)
{
    if (fromTouchScreen(event)) {
        event->ignore();
        return;
    }
    _lastMousePosition = event->position();
    _controller.pointerDown(event->position(), event->buttons(), MapPointerKind::mouse, holdsPress(event->position()));
}

void MapLayerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (fromTouchScreen(event)) {
        return;
    }
    // Without a button the position goes through the controller and returns by onHover, which also
    // signals the page. During a drag the layers are told directly, so neither `hovered` nor
    // _hoverPosition changes.
    if (event->buttons() == Qt::NoButton) {
        _controller.hover(event->position());
        return;
    }
    dispatchHover(event->position());
    // Empty when no press was taken here, so there is no point to measure the drag from.
    if (!_lastMousePosition) {
        return;
    }
    // Measured from the previous event, not from the press: a move from (100, 80) to (104, 77)
    // gives (4, -3), and the next one counts from (104, 77).
    const QPointF delta = event->position() - *_lastMousePosition;
    _lastMousePosition = event->position();
    if (_controller.pointerMove(event->position(), delta.x(), delta.y())) {
        clearPins();
    }
}

void MapLayerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (fromTouchScreen(event)) {
        return;
    }
    // While another button is still down the position is kept, so the drag can go on without a
    // jump.
    if (event->buttons() == Qt::NoButton) {
        _lastMousePosition.reset();
    }
    _controller.pointerUp(event->position(), event->buttons());
}

void MapLayerWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _controller.leave();
}

void MapLayerWidget::onTap(QPointF position)
{
    dispatchTap(position);
}

void MapLayerWidget::onLongPressStart(QPointF position)
{
    emit longPressed(position);
}

void MapLayerWidget::onSecondaryPress(QPointF position)
{
    emit secondaryPressed(position);
}

void MapLayerWidget::onHover(std::optional<QPointF> position)
{
    // Stored before the dispatch, which reads it to decide whether the cursor is hidden.
    _hoverPosition = position;
    dispatchHover(position);
    emit hovered(position);
}

void MapLayerWidget::dispatchTap(QPointF position)
{
    // A slot connected to `tapped` may delete this widget; the guarded pointer is then null and
    // the pins are not touched.
    const QPointer<MapLayerWidget> self(this);
    for (auto layer = _layers.rbegin(); layer != _layers.rend(); ++layer) {
        if ((*layer)->tap(position)) {
            return;
        }
    }
    emit tapped(position);
    if (self) {
        clearPins();
    }
}

void MapLayerWidget::dispatchHover(std::optional<QPointF> position)
{
    std::optional<Qt::CursorShape> cursor;
    for (auto layer = _layers.rbegin(); layer != _layers.rend(); ++layer) {
        // The loop does not stop at the first taker: the layers below must still hear nowhere, so
        // that one which held the pointer before can let go of it.
        const std::optional<Qt::CursorShape> wanted = (*layer)->hover(cursor ? std::nullopt : position);
        if (!cursor && wanted) {
            cursor = wanted;
        }
    }
    // The caution pin stands in for the cursor while it follows the mouse.
    if (_selectingCautionPoint && _hoverPosition && !_hoverPosition->isNull()) {
        // Overrides the cursor a layer asked for. The point (0, 0) counts as no position, so there
        // the layer's cursor stays.
        cursor = Qt::BlankCursor;
    }
    if (cursor) {
        setCursor(*cursor);
    } else {
        unsetCursor();
    }
}

void MapLayerWidget::wheelEvent(QWheelEvent *event)
{
    // Positive downwards, towards the user: zooms out. A touchpad pinch on Windows arrives as Ctrl+wheel and
    // zooms the same way.
    const double delta = -event->angleDelta().y();
    for (const auto &layer : _layers) {
        layer->wheel(event->position());
    }
    if (_controller.wheel(delta)) {
        clearPins();
    }
    event->accept();
}

bool MapLayerWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touch(static_cast<QTouchEvent *>(event));
        // A widget that does not accept the TouchBegin gets no updates or end for that touch.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void MapLayerWidget::trackTouchGesture(const QTouchEvent *event)
{
    // Handled before the points are read, since a cancel need not carry any and constFirst needs a
    // list that is not empty.
    if (event->type() == QEvent::TouchCancel) {
        _controller.pointerCancel();
        return;
    }
    const QEventPoint &point = event->points().constFirst();
    if (event->points().size() != 1) {
        // More than one finger: a pinch, never a tap or a long press.
        _controller.pointerDown(point.position(), Qt::LeftButton | Qt::RightButton, MapPointerKind::touch);
        return;
    }
    if (point.state() == QEventPoint::Pressed) {
        _controller.pointerDown(point.position(), Qt::LeftButton, MapPointerKind::touch, holdsPress(point.position()));
    } else if (event->type() == QEvent::TouchEnd) {
        _controller.pointerUp(point.position(), Qt::NoButton);
    }
}

// The order of the steps matters. Moves pan first, then the gesture is judged, then a running
// pinch is updated or ended with the finger ids of earlier events, and only then are the ids
// brought up to date. A pinch that starts in this event is therefore first scaled by the next one.
void MapLayerWidget::touch(QTouchEvent *event)
{
    const auto now = PinchVelocityTracker::Clock::now();
    bool viewportChanged = false;
    // Every finger pans by its own move, so two fingers pan at the sum of their moves.
    for (const QEventPoint &point : event->points()) {
        if (point.state() == QEventPoint::Updated) {
            const QPointF delta = point.position() - point.lastPosition();
            if (!delta.isNull()) {
                // The call stands left of ||, or a finger that had already moved the map would
                // keep the later fingers' moves from reaching the controller.
                viewportChanged = _controller.pointerMove(point.position(), delta.x(), delta.y()) || viewportChanged;
            }
        }
    }
    // After the moves, so a lifting finger taps where it last was.
    trackTouchGesture(event);

    const QEventPoint *first = pointOf(event, _pinchFirstId);
    const QEventPoint *second = pointOf(event, _pinchSecondId);
    const bool ending = event->type() == QEvent::TouchCancel || (first && first->state() == QEventPoint::Released) ||
                        (second && second->state() == QEventPoint::Released);
    if (_pinchSecondId && ending) {
        viewportChanged = _controller.pinchEnd(_pinchVelocity.velocity(now)) || viewportChanged;
        // Only the second finger is forgotten here. If the first is still down it keeps its id,
        // and the next finger to land starts a new pinch with it.
        _pinchSecondId.reset();
    } else if (_pinchSecondId && first && second) {
        // Compared with the distance at landing, not with the previous event, so the scale covers
        // the whole pinch and does not add up rounding from event to event.
        const double distance = QLineF(first->position(), second->position()).length();
        if (const auto scale = PinchVelocityTracker::cumulativeScale(_pinchStartDistance, distance)) {
            _pinchVelocity.addSample(now, *scale);
            viewportChanged = _controller.pinchUpdate(*scale) || viewportChanged;
        }
    }

    // Track which fingers make the pinch: the first down, then the second that lands while it is down.
    for (const QEventPoint &point : event->points()) {
        if (point.state() == QEventPoint::Released) {
            if (_pinchFirstId == point.id()) {
                _pinchFirstId.reset();
            }
        } else if (point.state() == QEventPoint::Pressed) {
            if (!_pinchFirstId) {
                _pinchFirstId = point.id();
            } else if (!_pinchSecondId && event->type() != QEvent::TouchCancel) {
                // A third finger changes nothing, as both ids are taken by then.
                _pinchSecondId = point.id();
                const QEventPoint *start = pointOf(event, _pinchFirstId);
                _pinchStartDistance = start ? QLineF(start->position(), point.position()).length() : 0.0;
                _pinchVelocity.reset();
                _controller.pinchStart();
            }
        }
    }
    // The touch sequence is over, so no id may survive to be matched with a finger of the next
    // one.
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        _pinchFirstId.reset();
        _pinchSecondId.reset();
    }
    // Once for the whole event, however many fingers moved or scaled the map.
    if (viewportChanged) {
        clearPins();
    }
}

} // namespace hv
