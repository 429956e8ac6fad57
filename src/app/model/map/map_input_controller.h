#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace hv {

class MapPainterInformation;

// Turns the map page's drags, wheel steps and pinches into changes of the viewport. Each input returns
// whether the page must empty its pin list, which also makes it rebuild its layers from the changed viewport.
// Wheel and pinch zoom about the centre of the map, not the pointer.
class MapInputController final
{
public:
    explicit MapInputController(std::shared_ptr<MapPainterInformation> viewport);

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

    // The running sum of wheel deltas of one direction since the last wheel zoom step.
    [[nodiscard]] double wheelDelta() const { return _wheelDelta; }
    // The cumulative pinch scale of the previous update of the current gesture.
    [[nodiscard]] double pinchScale() const { return _pinchScale; }

    // The scale doubled (step +1) or halved (step -1), exactly.
    [[nodiscard]] static double calcScale(int step, double scale);

private:
    void zoomTo(double scale);

    std::shared_ptr<MapPainterInformation> _viewport;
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
