/*
 * Drives the map's input controller with scripted or direct input and checks the viewport, the
 * gesture reports and the return values. Pointer tests turn a text script into controller calls,
 * record what the listener hears as strings, and compare that list and the centre's world pixel
 * before and after. A fake clock supplies the time, so a long press is reached by advancing it and
 * nothing sleeps. Wheel, pinch and drag tests call the controller directly and read the effect
 * from the viewport it holds. The pinch tracker's arithmetic is checked on its own, with explicit
 * time points.
 */
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <QList>
#include <QStringList>
#include <QTest>

#include "model/map/map_input_controller.h"
#include "model/map/map_painter_information.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using hv::MapInputController;
using hv::MapPainterInformation;
using hv::PinchVelocityTracker;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Keeps the default centre and changes the size and the scale. The size goes in first because
// setDeviceSize computes no tile range by itself; the setLocation call after it does.
std::shared_ptr<MapPainterInformation> viewportAt(double scale)
{
    auto info = std::make_shared<MapPainterInformation>();
    info->setDeviceSize(1920, 1080);
    info->setLocation(info->centerLat(), info->centerLon(), scale);
    return info;
}

struct Pixel {
    std::int64_t x;
    std::int64_t y;
};

// Gives the centre as whole world pixels instead of degrees, so a shift can be checked as an exact
// integer. The pixels belong to the viewport's current zoom level, so two results can be compared
// only while that level stays the same.
Pixel centrePixel(const MapPainterInformation &info)
{
    return {MapPainterInformation::pixelXOfLongitude(info.centerLon(), info.zoomLevel()),
            MapPainterInformation::pixelYOfLatitude(info.centerLat(), info.zoomLevel())};
}

// Writes down what the controller reported, as "tap x,y", "long x,y", "secondary x,y", "hover x,y" and
// "hover none".
class RecordingGestures final : public hv::MapGestureListener
{
public:
    QStringList calls;

    // arg writes a double with six significant digits and no trailing zeros, so 100.0 becomes 100
    // and the expected strings can hold plain integers.
    void onTap(QPointF at) override { calls << QStringLiteral("tap %1,%2").arg(at.x()).arg(at.y()); }
    void onLongPressStart(QPointF at) override { calls << QStringLiteral("long %1,%2").arg(at.x()).arg(at.y()); }
    void onSecondaryPress(QPointF at) override { calls << QStringLiteral("secondary %1,%2").arg(at.x()).arg(at.y()); }
    void onHover(std::optional<QPointF> at) override
    {
        // An empty optional gets its own text, so it cannot be mistaken for a hover at 0,0.
        calls << (at ? QStringLiteral("hover %1,%2").arg(at->x()).arg(at->y()) : QStringLiteral("hover none"));
    }
};

// Runs a script of pointer steps, separated by ";": "down x y B [touch] [pin]" with B one of L (primary),
// R (secondary) or LR (both), "move x y", "up x y [B]" with the buttons still held, "wait ms", "hover x y",
// "leave", "cancel". Moves report the distance from the previous pointer position.
void runScript(MapInputController &controller, hv::test::FakeClock &clock, const QString &script)
{
    // Starts at 0,0, so a script that moves before any other positioned step would measure its
    // first distance from the origin.
    QPointF last;
    for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
        // The blank after each ";" is stripped before splitting; otherwise the first word would be
        // empty and no verb would match.
        const QStringList words = step.simplified().split(u' ');
        const QString verb = words.at(0);
        // A step without coordinates keeps the previous position: "wait 500" has two words and
        // "leave" has one, so the move after it still measures from where the pointer was.
        const QPointF at = words.size() >= 3 ? QPointF(words.at(1).toDouble(), words.at(2).toDouble()) : last;
        const auto buttonsOf = [](const QString &code) {
            Qt::MouseButtons buttons;
            buttons.setFlag(Qt::LeftButton, code.contains(u'L'));
            buttons.setFlag(Qt::RightButton, code.contains(u'R'));
            return buttons;
        };
        if (verb == u"down") {
            const auto kind = words.contains(u"touch"_s) ? hv::MapPointerKind::touch : hv::MapPointerKind::mouse;
            controller.pointerDown(at, buttonsOf(words.at(3)), kind, words.contains(u"pin"_s));
        } else if (verb == u"move") {
            // The deltas are derived from the last position: after "down 100 100 L", the step
            // "move 103 100" reports 3 and 0.
            controller.pointerMove(at, at.x() - last.x(), at.y() - last.y());
        } else if (verb == u"up") {
            // value(3) yields an empty string when the code is left out, which means that no
            // button is held any more; "up 5 5 L" leaves the primary one down. A press uses at(3)
            // instead, so there the code is mandatory.
            controller.pointerUp(at, buttonsOf(words.value(3)));
        } else if (verb == u"wait") {
            clock.advance(std::chrono::milliseconds(words.at(1).toInt()));
        } else if (verb == u"hover") {
            controller.hover(at);
        } else if (verb == u"leave") {
            controller.leave();
        } else if (verb == u"cancel") {
            controller.pointerCancel();
        } else {
            // QFAIL returns from this helper only. The calling test is marked as failed but runs
            // on to its own checks.
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
        last = at;
    }
}

} // namespace

class MapInputControllerTest final : public QObject
{
    Q_OBJECT

private slots:
    // Taps, long presses and secondary presses are told apart by the slop, the long-press time and the
    // buttons; a long press and a press on the pin hold the map still until the release.
    void gestures_data()
    {
        // "panned" says whether the centre pixel differs at the end of the script. It is
        // independent of "calls": one press can both move the map and be reported as a tap.
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("panned");

        const QStringList none;
        QTest::newRow("click") << false << u"down 100 100 L; up 100 100"_s << QStringList{u"tap 100,100"_s} << false;
        // The map follows the pointer even inside the slop. The pointer ends about 1.4 pixels from
        // the press, so the release still counts as a tap, reported at the release point, although
        // the centre has moved.
        QTest::newRow("click within the mouse slop")
            << false << u"down 100 100 L; move 101 101; up 101 101"_s << QStringList{u"tap 101,101"_s} << true;
        // Three pixels are already past the mouse slop, so the release is silent.
        QTest::newRow("short mouse drag") << false << u"down 100 100 L; move 103 100; up 103 100"_s << none << true;
        // A finger gets a wider slop than the mouse: 12 right and 8 down is about 14.4 pixels and
        // still a tap, while the 30 pixels of the next row are a drag.
        QTest::newRow("finger rolls within its slop")
            << false << u"down 100 100 L touch; move 112 108; up 112 108"_s << QStringList{u"tap 112,108"_s} << true;
        QTest::newRow("finger drag") << false << u"down 100 100 L touch; move 130 100; up 130 100"_s << none << true;
        QTest::newRow("double click is two taps")
            << false << u"down 5 5 L; up 5 5; down 5 5 L; up 5 5"_s << QStringList{u"tap 5,5"_s, u"tap 5,5"_s} << false;
        // Pins the boundary from below: 499 ms still end in a tap, and the 500 ms of the next row
        // are a long press.
        QTest::newRow("released just before the long press")
            << false << u"down 100 100 L; wait 499; up 100 100"_s << QStringList{u"tap 100,100"_s} << false;
        // The report carries the press point. The 100 pixels moved afterwards must neither pan the
        // map nor add a tap on release.
        QTest::newRow("long press holds the map and is no tap")
            << false << u"down 100 100 L; wait 500; move 200 100; up 200 100"_s << QStringList{u"long 100,100"_s}
            << false;
        QTest::newRow("long press by finger")
            << false << u"down 40 50 L touch; wait 500; up 40 50"_s << QStringList{u"long 40,50"_s} << false;
        // While selecting, holding still reports nothing and does not lock the map, so the later
        // move pans as in a plain drag.
        QTest::newRow("long press while selecting pans and opens nothing")
            << true << u"down 100 100 L; wait 500; move 200 100; up 200 100"_s << none << true;
        // Ten pixels exceed the mouse slop, which drops the waiting long press; the 600 ms that
        // follow then report nothing.
        QTest::newRow("moving away cancels the long press")
            << false << u"down 100 100 L; move 110 100; wait 600; up 110 100"_s << none << true;
        // The hold belongs to one press. After its release, the second press drags 50 pixels and
        // has to pan.
        QTest::newRow("after a long press the map pans again")
            << false << u"down 1 1 L; wait 500; up 1 1; down 10 10 L; move 60 10; up 60 10"_s
            << QStringList{u"long 1,1"_s} << true;
        QTest::newRow("secondary press") << false << u"down 7 8 R; up 7 8"_s << QStringList{u"secondary 7,8"_s}
                                         << false;
        QTest::newRow("secondary press while selecting")
            << true << u"down 7 8 R; up 7 8"_s << QStringList{u"secondary 7,8"_s} << false;
        // A secondary press waits for no long press and does not hold the map: 600 ms pass without
        // a report, then the 63 pixels pan. The release adds no tap.
        QTest::newRow("secondary drag pans, no long press")
            << false << u"down 7 8 R; wait 600; move 70 8; up 70 8"_s << QStringList{u"secondary 7,8"_s} << true;
        // The R code on a touch yields neither a secondary press nor a tap on release.
        QTest::newRow("a finger is never secondary") << false << u"down 7 8 R touch; up 7 8"_s << none << false;
        // The second "down" carries both buttons. It is not reported as a secondary press, and it
        // spoils the tap, so letting the buttons go one after the other stays silent.
        QTest::newRow("a second button ends the tap")
            << false << u"down 5 5 L; down 5 5 LR; up 5 5 L; up 5 5"_s << none << false;
        // A press on the pin belongs to the pin: the 100 pixel move leaves the centre alone and
        // the listener hears nothing.
        QTest::newRow("press on the pin holds the map")
            << false << u"down 100 100 L pin; move 200 100; up 200 100"_s << none << false;
        QTest::newRow("released from the pin, the map pans")
            << false << u"down 100 100 L pin; move 200 100; up 200 100; down 0 0 L; move 50 0; up 50 0"_s << none
            << true;
        // The cancel has to lift the hold of the long press, or the next finger could not pan. The
        // script ends with that finger still down; its 55 pixel move has passed the slop, so no
        // long press is waiting when the test checks for one.
        QTest::newRow("cancel ends a long press")
            << false << u"down 1 1 L touch; wait 500; cancel; down 5 5 L touch; move 60 5"_s
            << QStringList{u"long 1,1"_s} << true;
        QTest::newRow("hover and leave") << false << u"hover 5 6; hover 7 8; leave"_s
                                         << QStringList{u"hover 5,6"_s, u"hover 7,8"_s, u"hover none"_s} << false;
    }

    void gestures()
    {
        QFETCH(bool, selecting);
        QFETCH(QString, script);
        QFETCH(QStringList, calls);
        QFETCH(bool, panned);
        // The clock and the listener are declared before the controller, which receives pointers
        // to them, so they are destroyed after it.
        hv::test::FakeClock clock;
        RecordingGestures gestures;
        // At scale 1 the display scale is 1 as well, so a move of one screen pixel shifts the
        // centre by one world pixel. With a larger display scale such a move could be carried
        // over, and "panned" would not see it.
        const auto viewport = viewportAt(1.0);
        const Pixel before = centrePixel(*viewport);
        MapInputController controller(viewport, &clock, &gestures);
        controller.setSelectingCautionPoint(selecting);
        runScript(controller, clock, script);
        QCOMPARE(gestures.calls, calls);
        const Pixel after = centrePixel(*viewport);
        QCOMPARE(after.x != before.x || after.y != before.y, panned);
        // Whatever the script did, it may not leave the map locked or a long press waiting, as
        // either would leak into the next gesture.
        QVERIFY(controller.isDraggable());
        QVERIFY(!controller.isLongPressPending());
    }

    void wheel_data()
    {
        // "sum" is what the controller still holds towards the next step after the last delta.
        // Positive deltas zoom out and halve the scale; negative ones zoom in and double it.
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<double>>("deltas");
        QTest::addColumn<double>("expectedScale");
        QTest::addColumn<double>("sum");

        QTest::newRow("three down zoom out") << 4.0 << QList{100.0, 100.0, 100.0} << 2.0 << 0.0;
        // The change of direction discards the 200 gathered so far, so the sum is -100 and not
        // 100.
        QTest::newRow("two down, one up") << 4.0 << QList{100.0, 100.0, -100.0} << 4.0 << -100.0;
        QTest::newRow("three up zoom in") << 4.0 << QList{-100.0, -100.0, -100.0} << 8.0 << 0.0;
        // The sum returns to 0 after the third event, so the next three make a second step: 4 to 8
        // to 16.
        QTest::newRow("six up, two steps")
            << 4.0 << QList{-100.0, -100.0, -100.0, -100.0, -100.0, -100.0} << 16.0 << 0.0;
        QTest::newRow("two down") << 4.0 << QList{100.0, 100.0} << 4.0 << 200.0;
        QTest::newRow("d = 0 resets the sum") << 4.0 << QList{100.0, 100.0, 0.0} << 4.0 << 0.0;
        QTest::newRow("after a reset three more") << 4.0 << QList{100.0, 100.0, 0.0, 100.0, 100.0} << 4.0 << 200.0;
        // A sum of 160 steps here although 200 does not in the rows above, so no fixed total
        // decides. The numbers fit a comparison with three times the latest event: 160 is more
        // than 3 * 40 = 120, while 200 is less than 3 * 100.
        QTest::newRow("a small event after a large one steps") << 4.0 << QList{120.0, 40.0} << 2.0 << 0.0;
        // At a bound the step is used up all the same: the scale stays and the sum goes back to 0.
        QTest::newRow("in at 64 stays") << 64.0 << QList{-100.0, -100.0, -100.0} << 64.0 << 0.0;
        QTest::newRow("out at 1/32 stays") << 0.03125 << QList{100.0, 100.0, 100.0} << 0.03125 << 0.0;
        // 6 is 1.5 times 4. Halving gives 3, which is 1.5 times 2, so the position between two
        // levels survives the step.
        QTest::newRow("between levels keeps the fraction") << 6.0 << QList{100.0, 100.0, 100.0} << 3.0 << 0.0;
    }

    void wheel()
    {
        QFETCH(double, scale);
        QFETCH(QList<double>, deltas);
        QFETCH(double, expectedScale);
        QFETCH(double, sum);
        MapInputController controller(viewportAt(scale));
        for (const double d : deltas) {
            // Every wheel event empties the pins, also when the scale stays.
            QVERIFY(controller.wheel(d));
        }
        QCOMPARE(controller.viewport()->scale(), expectedScale);
        QCOMPARE(controller.wheelDelta(), sum);
    }

    void wheelKeepsTheCentre()
    {
        MapInputController controller(viewportAt(4.0));
        const double lat = controller.viewport()->centerLat();
        const double lon = controller.viewport()->centerLon();
        // Three events of 100 make one step, from scale 4 to 2 and so from zoom 13 to 12.
        for (int i = 0; i < 3; ++i) {
            controller.wheel(100);
        }
        const MapPainterInformation &info = *controller.viewport();
        QCOMPARE(info.zoomLevel(), 12);
        // Compared as pixels of the new level: the centre has to stay on its pixel, while the last
        // digits in degrees may differ.
        QCOMPARE(MapPainterInformation::pixelXOfLongitude(info.centerLon(), 12),
                 MapPainterInformation::pixelXOfLongitude(lon, 12));
        QCOMPARE(MapPainterInformation::pixelYOfLatitude(info.centerLat(), 12),
                 MapPainterInformation::pixelYOfLatitude(lat, 12));
    }

    void pinch_data()
    {
        // "endVelocity" is empty where the pinch is not ended. "emptiesPins" is the expected
        // result of the last call, so a row with several calls says nothing about the earlier
        // results.
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<double>>("updates");
        QTest::addColumn<std::optional<double>>("endVelocity");
        QTest::addColumn<double>("expectedScale");
        QTest::addColumn<bool>("emptiesPins");

        using V = std::optional<double>;
        QTest::newRow("update 2 from 4") << 4.0 << QList{2.0} << V() << 8.0 << true;
        // An update is the scale since the pinch began and applies to the starting 4. So 2.0 after
        // 1.5 gives 8; multiplying the updates together would give 12.
        QTest::newRow("cumulative updates") << 4.0 << QList{1.5, 2.0} << V() << 8.0 << true;
        QTest::newRow("update 1 does nothing") << 4.0 << QList{1.0} << V() << 4.0 << false;
        // A value that is no usable ratio must leave the viewport alone and return false, so that
        // neither infinity, NaN nor zero reaches the scale.
        QTest::newRow("start distance 0: infinite scale ignored") << 4.0 << QList{kInfinity} << V() << 4.0 << false;
        QTest::newRow("not a number ignored") << 4.0 << QList{kNaN} << V() << 4.0 << false;
        QTest::newRow("zero ignored") << 4.0 << QList{0.0} << V() << 4.0 << false;
        // 4 * 100 = 400 is held at the bound of 64. The scale has still changed, so the result is
        // true.
        QTest::newRow("out of bounds") << 4.0 << QList{100.0} << V() << 64.0 << true;
        // A pinch that ends while still moving lands on a power of two, where the display scale is
        // 1. At rest, which includes a velocity that is not a number, the scale is kept as it is.
        QTest::newRow("end at 3.1 snaps to 4") << 3.1 << QList<double>() << V(0.4) << 4.0 << true;
        QTest::newRow("end at 2.8 snaps to 2") << 2.8 << QList<double>() << V(-0.4) << 2.0 << true;
        QTest::newRow("end at rest keeps the scale") << 3.1 << QList<double>() << V(0.0) << 3.1 << false;
        QTest::newRow("end with no velocity keeps the scale") << 3.1 << QList<double>() << V(kNaN) << 3.1 << false;
        // The update leads to 4 * 0.7 = 2.8, and the end snaps from there to 2.
        QTest::newRow("update then end") << 4.0 << QList{0.7} << V(-2.0) << 2.0 << true;
    }

    void pinch()
    {
        QFETCH(double, scale);
        QFETCH(QList<double>, updates);
        QFETCH(std::optional<double>, endVelocity);
        QFETCH(double, expectedScale);
        QFETCH(bool, emptiesPins);
        MapInputController controller(viewportAt(scale));
        controller.pinchStart();
        bool emptied = false;
        for (const double s : updates) {
            emptied = controller.pinchUpdate(s);
        }
        if (endVelocity) {
            emptied = controller.pinchEnd(*endVelocity);
        }
        QCOMPARE(emptied, emptiesPins);
        QCOMPARE(controller.viewport()->scale(), expectedScale);
    }

    void pinchStartResetsTheGesture()
    {
        MapInputController controller(viewportAt(4.0));
        controller.pinchStart();
        controller.pinchUpdate(2.0);
        QCOMPARE(controller.pinchScale(), 2.0);
        controller.pinchStart();
        QCOMPARE(controller.pinchScale(), 1.0);
        controller.pinchUpdate(2.0);
        // The second pinch starts from the 8 that the first one reached, so 2.0 gives 16. Had the
        // old start of 4 been kept, the result would be 8 again.
        QCOMPARE(controller.viewport()->scale(), 16.0);
    }

    void dragFollowsThePointer()
    {
        MapInputController controller(viewportAt(4.0));
        const Pixel before = centrePixel(*controller.viewport());
        // At scale 4 a screen pixel is one world pixel, so the deltas come back whole and with the
        // opposite sign. World y grows to the south.
        QVERIFY(controller.drag(100, -40));
        const Pixel after = centrePixel(*controller.viewport());
        // Dragging right moves the centre west, dragging up moves it south.
        QCOMPARE(after.x - before.x, -100);
        QCOMPARE(after.y - before.y, 40);
        QCOMPARE(controller.viewport()->scale(), 4.0);
    }

    // Panning moves whole world pixels; what is left of each event is carried into the next, so a slow drag
    // at display scale 1.5 still moves the map.
    void slowDragMovesTheMap_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");

        QTest::newRow("scale 6, right") << 6.0 << 1.0 << 0.0;
        QTest::newRow("scale 6, left") << 6.0 << -1.0 << 0.0;
        QTest::newRow("scale 6, down") << 6.0 << 0.0 << 1.0;
        QTest::newRow("scale 6, up") << 6.0 << 0.0 << -1.0;
        QTest::newRow("scale 3, diagonal") << 3.0 << 1.0 << -1.0;
        QTest::newRow("scale 4, diagonal") << 4.0 << -1.0 << 1.0;
        // The display scale is 5.3 / 4 = 1.325, so 50 pixels of drag are 37.7 world pixels. The
        // map moves 37 of them, or 49.025 on the screen.
        QTest::newRow("scale 5.3, half pixels") << 5.3 << 0.5 << 0.5;
    }

    void slowDragMovesTheMap()
    {
        QFETCH(double, scale);
        QFETCH(double, dx);
        QFETCH(double, dy);
        MapInputController controller(viewportAt(scale));
        // Refers to the controller's own viewport, so reading it after the loop shows the result
        // of the drags.
        const MapPainterInformation &info = *controller.viewport();
        const Pixel before = centrePixel(info);
        // At scale 6 one event is worth 1 / 1.5 = 0.67 world pixels. Cut off event by event, that
        // would never move the map; carried over, 100 events make 66.67, of which 66 are moved.
        for (int i = 0; i < 100; ++i) {
            QVERIFY(controller.drag(dx, dy));
        }
        const Pixel after = centrePixel(info);
        const double k = info.displayScale();
        // Negated because the centre moves against the drag, and multiplied by the display scale
        // to turn world pixels back into screen pixels.
        const double movedX = -double(after.x - before.x) * k;
        const double movedY = -double(after.y - before.y) * k;
        // Short of the drag by less than one world pixel (at scale 6: 99 of 100 screen pixels).
        QVERIFY2(std::abs(movedX - 100 * dx) < k, qPrintable(QString::number(movedX)));
        QVERIFY2(std::abs(movedY - 100 * dy) < k, qPrintable(QString::number(movedY)));
    }

    void dragWhileTheSliderIsInUseOnlyEmptiesThePins()
    {
        MapInputController controller(viewportAt(4.0));
        controller.setSliderInUse(true);
        const Pixel before = centrePixel(*controller.viewport());
        QVERIFY(controller.drag(100, 100));
        QCOMPARE(centrePixel(*controller.viewport()).x, before.x);
        QCOMPARE(centrePixel(*controller.viewport()).y, before.y);
        controller.setSliderInUse(false);
        // The distance dragged while the slider was in use is not made up for: the centre moves by
        // the new 100 only.
        QVERIFY(controller.drag(100, 0));
        QCOMPARE(centrePixel(*controller.viewport()).x, before.x - 100);
    }

    void dragWhileNotDraggableDoesNothing()
    {
        MapInputController controller(viewportAt(4.0));
        controller.setDraggable(false);
        const Pixel before = centrePixel(*controller.viewport());
        // The result is false here, unlike in the slider case, because a refused drag does not
        // empty the pins either.
        QVERIFY(!controller.drag(100, 100));
        QCOMPARE(centrePixel(*controller.viewport()).x, before.x);
        controller.setDraggable(true);
        QVERIFY(controller.drag(100, 0));
        QCOMPARE(centrePixel(*controller.viewport()).x, before.x - 100);
    }

    void calcScaleIsExact_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("expected");

        QTest::newRow("double 3") << 1 << 3.0 << 6.0;
        // The result lies below the smallest viewport scale of 1/32: calcScale itself applies no
        // bounds.
        QTest::newRow("halve 1/32") << -1 << 0.03125 << 0.015625;
        QTest::newRow("double 0.1") << 1 << 0.1 << 0.2;
        QTest::newRow("halve 17.3") << -1 << 17.3 << 8.65;
    }

    void calcScaleIsExact()
    {
        QFETCH(int, step);
        QFETCH(double, scale);
        QFETCH(double, expected);
        QCOMPARE(MapInputController::calcScale(step, scale), expected);
    }

    void cumulativePinchScale_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("distance");
        QTest::addColumn<std::optional<double>>("scale");

        QTest::newRow("twice as far") << 100.0 << 200.0 << std::optional(2.0);
        QTest::newRow("closer") << 200.0 << 50.0 << std::optional(0.25);
        // With a distance of 0 on either side there is no usable ratio: 10 / 0 is infinite, and 0
        // / 100 would shrink the map to nothing. Both give an empty optional, which callers have
        // to check for.
        QTest::newRow("points landed on one spot") << 0.0 << 10.0 << std::optional<double>();
        QTest::newRow("points meet") << 100.0 << 0.0 << std::optional<double>();
        QTest::newRow("not a number") << kNaN << 10.0 << std::optional<double>();
    }

    void cumulativePinchScale()
    {
        QFETCH(double, start);
        QFETCH(double, distance);
        QFETCH(std::optional<double>, scale);
        QCOMPARE(PinchVelocityTracker::cumulativeScale(start, distance), scale);
    }

    void pinchVelocity_data()
    {
        // Sample times in ms after the gesture's start, with the cumulative scales.
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<double>>("scales");
        QTest::addColumn<int>("now");
        QTest::addColumn<double>("velocity");

        QTest::newRow("no sample") << QList<int>() << QList<double>() << 0 << 0.0;
        QTest::newRow("one sample") << QList{10} << QList{1.2} << 20 << 0.0;
        // Velocity is the change of scale per second: from 1.0 to 2.0 in 100 ms is 10.
        QTest::newRow("moving") << QList{0, 50, 100} << QList{1.0, 1.5, 2.0} << 100 << 10.0;
        // Seen from 170 ms the sample at 0 is too old. The other two give 0.2 in 10 ms, so 20;
        // with the old one included it would be 1.2 / 0.16 = 7.5.
        QTest::newRow("only the last 100 ms") << QList{0, 150, 160} << QList{1.0, 2.0, 2.2} << 170 << 20.0;
        // At 200 ms the window reaches back to 100, but the last sample is from 20, so nothing is
        // left to measure and the pinch counts as at rest.
        QTest::newRow("rested before lifting") << QList{0, 10, 20} << QList{1.0, 1.5, 2.0} << 200 << 0.0;
        QTest::newRow("one sample left in the window") << QList{0, 120} << QList{1.0, 2.0} << 150 << 0.0;
        QTest::newRow("shrinking") << QList{0, 40} << QList{1.0, 0.6} << 50 << -10.0;
        QTest::newRow("held still") << QList{0, 30, 60} << QList{1.4, 1.4, 1.4} << 70 << 0.0;
        // Both samples carry the same time. The expected 10 is what a change of 0.01 gives over 1
        // ms, so the division never sees an elapsed time of 0.
        QTest::newRow("one instant, still moving") << QList{30, 30} << QList{1.0, 1.01} << 30 << 10.0;
    }

    void pinchVelocity()
    {
        QFETCH(QList<int>, times);
        QFETCH(QList<double>, scales);
        QFETCH(int, now);
        QFETCH(double, velocity);
        const PinchVelocityTracker::Clock::time_point start{};
        PinchVelocityTracker tracker;
        // The two lists are read in step, so a row needs as many scales as times.
        for (qsizetype i = 0; i < times.size(); ++i) {
            tracker.addSample(start + std::chrono::milliseconds(times.at(i)), scales.at(i));
        }
        // qFuzzyCompare is relative and of no use when one side is 0, so 1 is added to both sides
        // for the rows that expect no velocity.
        QVERIFY(qFuzzyCompare(tracker.velocity(start + std::chrono::milliseconds(now)) + 1, velocity + 1));
    }
};

// Runs without an application object, since time comes from the fake clock or from explicit time
// points. The moc include has to follow the class because a Q_OBJECT class is defined in this
// source file.
QTEST_APPLESS_MAIN(MapInputControllerTest)
#include "tst_map_input_controller.moc"
