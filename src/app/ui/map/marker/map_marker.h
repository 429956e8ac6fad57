#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>

#include "ui/common/app_style.h"

namespace hv {

// The pin images of the map, by the names the markers carry; the zoom-12 rule compares these names.
inline constexpr QStringView kRendezvousPointPinImage = u"asset/image/rp_pin.png";
inline constexpr QStringView kCautionPinImage = u"asset/image/alert_pin.png";
inline constexpr QStringView kLocatePinImage = u"asset/image/locate_pin.png";

// One pin on the map with an optional one-line speech bubble above it. `offset` is the map point on the
// screen, the pin's bottom centre. The bubble shows unless isHiddenBubble, and always when isSelected (blue
// with white text); bubbleHeight counts the 12-pixel tail.
struct MapMarker final {
    QString imagePath{};
    QPointF offset{};
    // Run on a tap on the pin, its bubble or its dot. Any action, even one that does nothing, takes the tap
    // from the map; a marker without one lets the tap through.
    std::function<void()> onTap{};
    bool isHiddenBubble = false;
    bool isSelected = false;
    QString text{};
    QColor bubbleColor = AppStyle::kMapBubble;
    qreal bubbleTextSize = 13;
    qreal bubbleHeight = 45;
};

// The text width of a bubble text at a size, in logical pixels.
using MapMarkerTextMeasure = std::function<qreal(const QString &text, qreal size)>;

// Where the parts of a laid-out marker lie on the screen, in logical pixels.
struct MapMarkerGeometry final {
    enum class Shape { pin, dot };

    static constexpr qreal kPinSize = 24;
    // How far a shadow reaches beyond its shape.
    static constexpr qreal kShadowMargin = 30;

    Shape shape = Shape::pin;
    // The 24 x 24 pin image, or the dot's area, with its bottom centre on the map point.
    QRectF pinRect{};
    // The bubble with its tail, when it shows.
    std::optional<QRectF> bubbleRect{};

    // Everything the marker paints, shadows included.
    [[nodiscard]] QRectF paintBounds() const;
    // A tap or the pointer at `position` hits the pin (or dot) or the bubble's outline.
    [[nodiscard]] bool contains(QPointF position) const;
};

// At zoom level exactly 12 a rendezvous-point pin is a dot without bubble; otherwise the pin, and the
// bubble when it shows: w + 32 wide for a text w wide, centred over the point, its top at
// y - (82 + bubbleHeight) / 2. The text is measured only when the bubble shows.
[[nodiscard]] MapMarkerGeometry layoutMapMarker(const MapMarker &marker, int zoomLevel,
                                                const MapMarkerTextMeasure &measure);

// The bubble font: "NotoSansJP" bold at the pixel size, letter spacing 0.18.
[[nodiscard]] QFont mapMarkerFont(qreal size);
// The width of a bubble text on one line in that font.
[[nodiscard]] qreal mapMarkerTextWidth(const QString &text, qreal size);

} // namespace hv
