#pragma once

#include <optional>
#include <utility>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include "ui/map/marker/bubble_shadow_cache.h"
#include "ui/map/marker/map_marker.h"

class QPainter;

namespace hv {

// Paints the map's markers from cached sprites, so that thousands of them stay cheap: each pin image with its
// shadow once per pixel ratio, the dot likewise, each bubble shadow once per size (BubbleShadowCache), and each
// bubble's face (fill and text) once per look within a memory budget. When the budget is spent by faces of the
// current frame, further faces are drawn directly (fill and prepared text). UI thread only.
class MapMarkerPainter final
{
public:
    static constexpr qreal kPinShadowOpacity = 0.2;
    static constexpr qreal kBubbleShadowOpacity = 0.45;
    static constexpr qreal kShadowBlurRadius = 16;
    // Bubble faces kept, in bytes: 2,000 labels of 25 characters take about 65 MB at pixel ratio 1.
    static constexpr qsizetype kDefaultBubbleBudget = qsizetype(128) * 1024 * 1024;

    // One marker drawn on its own: blitted with its top left at `topLeft` on the map it looks as painted there.
    struct Sprite {
        QImage image;
        QPointF topLeft;
    };

    MapMarkerPainter();
    ~MapMarkerPainter();
    Q_DISABLE_COPY_MOVE(MapMarkerPainter)

    // The painter the map's layers share.
    static MapMarkerPainter &shared();

    // The width of a bubble text at a size, measured once per text and size.
    [[nodiscard]] qreal textWidth(const QString &text, qreal size);
    [[nodiscard]] MapMarkerTextMeasure measure();

    // A new frame: bubble faces not drawn since the last one may give their room to this frame's.
    void beginFrame();
    // The marker as laid out: its pin (or dot) with shadow, then its bubble.
    void paint(QPainter &painter, const MapMarker &marker, const MapMarkerGeometry &geometry);
    // A one-line bubble with shadow: `fill` behind black text, or the selected look (blue, white text).
    void paintBubble(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize, const QColor &fill,
                     bool selected);
    // A white bubble with shadow holding lines of text from its top left within the padding.
    void paintTextBubble(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize,
                         const QMarginsF &padding);
    // The pin image of a marker with its shadow (or nothing for an unknown image).
    void paintPin(QPainter &painter, const QString &imagePath, const QRectF &pinRect);

    [[nodiscard]] Sprite renderSprite(const MapMarker &marker, const MapMarkerGeometry &geometry,
                                      qreal devicePixelRatio);

    void setBubbleBudget(qsizetype bytes);
    // The bubble shadows' cache, in KiB; a shadow larger than it is drawn without being kept.
    void setShadowBudget(qsizetype kib);
    [[nodiscard]] qsizetype bubbleBytes() const { return _bubbleBytes; }
    [[nodiscard]] qsizetype cachedBubbles() const { return _bubbles.size(); }
    // Drops every cached sprite, text and width.
    void clear();

    struct BubbleKey {
        QString text;
        QRgb fill = 0;
        bool selected = false;
        qreal textSize = 0;
        qreal height = 0;
        qreal ratio = 1;

        friend bool operator==(const BubbleKey &, const BubbleKey &) = default;
    };

private:
    struct BubbleSprite {
        QPixmap pixmap;
        quint64 lastFrame = 0;
        qsizetype bytes = 0;
    };

    const QPixmap &pinSprite(const QString &imagePath, qreal ratio);
    const QPixmap &dotSprite(qreal ratio);
    const QStaticText &preparedText(const QString &text, qreal size);
    // Fill and text of a bubble at `rect`.
    void paintBubbleFace(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize, const QColor &fill,
                         const QColor &textColour);
    // Room for `bytes` more within the budget, giving up faces of earlier frames (of `ratio`, or of every
    // ratio) once per frame.
    bool makeRoom(qsizetype bytes, std::optional<qreal> ratio = std::nullopt);

    QHash<QString, QHash<qreal, QPixmap>> _pins;
    QHash<qreal, QPixmap> _dots;
    BubbleShadowCache _shadows;
    QHash<BubbleKey, BubbleSprite> _bubbles;
    QHash<qreal, QHash<QString, qreal>> _widths;
    QHash<qreal, QHash<QString, QStaticText>> _texts;
    qsizetype _bubbleBudget = kDefaultBubbleBudget;
    qsizetype _bubbleBytes = 0;
    quint64 _frame = 0;
    bool _sweptThisFrame = false;
};

size_t qHash(const MapMarkerPainter::BubbleKey &key, size_t seed = 0);

} // namespace hv
