#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include <QPointF>
#include <Qt>

namespace hv {

class Clock;
class ClockTimer;
class MapPainterInformation;

// What the map page makes of the gestures the input controller recognises.
class MapGestureListener
{
public:
    MapGestureListener() = default;
    virtual ~MapGestureListener() = default;
    Q_DISABLE_COPY_MOVE(MapGestureListener)

    // A press and release of the primary button (or one finger) that stayed within the slop and was no long
    // press. The page offers it to the layers, then places a caution and removes the pin.
    virtual void onTap(QPointF position) = 0;
    // The primary button or a finger held still for the long-press time; not while a caution is placed.
    virtual void onLongPressStart(QPointF position) = 0;
    // A press of the secondary mouse button alone.
    virtual void onSecondaryPress(QPointF position) = 0;
    // The mouse over the map, or (nullopt) gone from it.
    virtual void onHover(std::optional<QPointF> position) = 0;
};

enum class MapPointerKind { mouse, touch };

// Turns the map page's drags, wheel steps and pinches into changes of the viewport. Each input returns
// whether the page must empty its pin list, which also makes it rebuild its layers from the changed viewport.
// Wheel and pinch zoom about the centre of the map, not the pointer. It also tells taps, long presses and
// secondary presses apart and reports them, with the hovering mouse, to its listener.
class MapInputController final
{
public:
    // How long a press must stay still to be a long press.
    static constexpr std::chrono::milliseconds kLongPressTime{500};
    // How far a press may move and still tap (or become a long press), in logical pixels: a mouse barely
    // moves, a finger rolls.
    static constexpr double kMouseSlop = 2.0;
    static constexpr double kTouchSlop = 18.0;

    explicit MapInputController(std::shared_ptr<MapPainterInformation> viewport, Clock *clock = nullptr,
                                MapGestureListener *listener = nullptr);
    ~MapInputController();
    Q_DISABLE_COPY_MOVE(MapInputController)

    [[nodiscard]] const std::shared_ptr<MapPainterInformation> &viewport() const { return _viewport; }

    // False while the pointer is pressed on the latitude/longitude pin or during a long press: moves do not pan.
    void setDraggable(bool draggable) { _isDraggable = draggable; }
    [[nodiscard]] bool isDraggable() const { return _isDraggable; }
    // True while the zoom slider's thumb is dragged: moves do not pan, but still empty the pins.
    void setSliderInUse(bool inUse) { _isSliderInUse = inUse; }
    [[nodiscard]] bool isSliderInUse() const { return _isSliderInUse; }

    // A pointer move of (dx, dy) screen pixels with a button pressed: the map follows the pointer.
    bool drag(double dx, double dy);
    // One vertical wheel event, d > 0 downwards (zooms out). Three events of one direction make one step.
    bool wheel(double d);
    void pinchStart();
    // s: the gesture's cumulative scale since its start.
    bool pinchUpdate(double s);
    // velocity: the gesture's scale velocity at its end; a moving pinch snaps to the nearest zoom level.
    bool pinchEnd(double velocity);

    // While a caution position is being selected a long press shows no pin, and the map stays draggable.
    void setSelectingCautionPoint(bool selecting) { _isSelectingCautionPoint = selecting; }

    // A pointer went down with `buttons` held (a finger counts as the primary button); `onPin` when it landed
    // on the latitude/longitude pin, which keeps the map from panning until the release.
    void pointerDown(QPointF position, Qt::MouseButtons buttons, MapPointerKind kind, bool onPin = false);
    // The pointer moved to `position` by (dx, dy) with a button held: cancels a tap or long press that moved
    // beyond the slop, then pans as drag does. True when the pins must go.
    bool pointerMove(QPointF position, double dx, double dy);
    // The pointer went up with `buttons` still held; the last button up ends a tap or a long press.
    void pointerUp(QPointF position, Qt::MouseButtons buttons);
    // The gesture was taken away (a touch cancel): no tap, and the map is draggable again.
    void pointerCancel();
    // The mouse moved over the map with no button held, or left it.
    void hover(QPointF position);
    void leave();
    [[nodiscard]] bool isLongPressPending() const { return static_cast<bool>(_longPressTimer); }

    // The running sum of wheel deltas of one direction since the last wheel zoom step.
    [[nodiscard]] double wheelDelta() const { return _wheelDelta; }
    // The cumulative pinch scale of the previous update of the current gesture.
    [[nodiscard]] double pinchScale() const { return _pinchScale; }

    // The scale doubled (step +1) or halved (step -1), exactly.
    [[nodiscard]] static double calcScale(int step, double scale);

private:
    void zoomTo(double scale);
    void fireLongPress();
    void endGesture();

    std::shared_ptr<MapPainterInformation> _viewport;
    Clock *_clock;
    MapGestureListener *_listener;
    // The primary press that may still become a tap or a long press.
    std::optional<QPointF> _pressStart;
    MapPointerKind _pressKind = MapPointerKind::mouse;
    std::unique_ptr<ClockTimer> _longPressTimer;
    bool _longPressFired = false;
    bool _isSelectingCautionPoint = false;
    double _pinchScale = 1.0;
    double _wheelDelta = 0.0;
    // The viewport pans by whole world pixels; what a drag event moved short of one is carried into the next,
    // or a slow drag at display scale 1.5 (one screen pixel per event) would never move the map.
    double _dragRemainderX = 0.0;
    double _dragRemainderY = 0.0;
    bool _isDraggable = true;
    bool _isSliderInUse = false;
};

// The scale velocity at the end of a pinch, from the cumulative scales of the last 100 ms: a pinch that
// rests before the fingers lift has velocity 0 and keeps its scale.
class PinchVelocityTracker final
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kWindow{100};

    // The cumulative scale of a pinch: distance between the two points over the distance at its start; none
    // when either is not a positive finite distance (two points landing on one spot).
    [[nodiscard]] static std::optional<double> cumulativeScale(double startDistance, double distance);

    void reset() { _samples.clear(); }
    void addSample(Clock::time_point time, double scale);
    // Scale per second over the samples of the window that ends at `now`; 0 with fewer than two.
    [[nodiscard]] double velocity(Clock::time_point now) const;

private:
    struct Sample {
        Clock::time_point time;
        double scale;
    };

    std::deque<Sample> _samples;
};

} // namespace hv
