/*
 * Draws markers, pins and bubbles, keeping what is costly to make in caches keyed by look and
 * pixel ratio. paint() draws the pin or dot from its sprite and passes a bubble on to paintBubble,
 * which draws the shadow, then the face from its cache, or directly when makeRoom finds no room.
 * beginFrame has to run before each frame, because the frame number it advances tells makeRoom
 * which faces are old. _bubbleBytes is kept equal to the summed bytes of the cached faces, so each
 * insertion and removal has to adjust it.
 */
#include "ui/map/marker/map_marker_painter.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QSvgRenderer>

#include "common/util/load_asset.h"
#include "common/util/log.h"
#include "ui/common/app_style.h"
#include "ui/map/marker/map_bubble_border.h"
#include "ui/map/marker/map_rp_circle.h"
#include "ui/map/marker/marker_shadow.h"
#include "ui/map/paint_ratio.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr qreal kMapMarkerPainterMargin = MapMarkerGeometry::kShadowMargin;
constexpr qreal kMapMarkerPainterPin = MapMarkerGeometry::kPinSize;

// The least distance between the bubble's left edge and its text.
constexpr qreal kBubbleTextInset = 8;
// Bubble shadows kept, by size, in KiB; labels cluster in a few hundred widths.
constexpr qsizetype kShadowsKiB = 48 * 1024;
// Text widths and prepared texts kept per size before the table starts again.
constexpr qsizetype kMaxWidths = 50000;
constexpr qsizetype kMaxTexts = 20000;

// An image sized in device pixels that painters address in logical ones. The fill is needed
// because a new QImage holds undefined pixels.
QImage transparentImage(QSizeF logical, qreal ratio)
{
    QImage image(devicePixels(logical, ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A shape of the pin's size with its shadow below it, the shape inset by the margin on both axes.
template <class PaintShape>
QPixmap spriteWithShadow(qreal ratio, const PaintShape &paintShape)
{
    // 24 + 2 * 30 = 84 logical pixels on each side.
    const QSizeF size(kMapMarkerPainterPin + 2 * kMapMarkerPainterMargin,
                      kMapMarkerPainterPin + 2 * kMapMarkerPainterMargin);
    QImage shape = transparentImage(size, ratio);
    {
        QPainter painter(&shape);
        paintShape(painter, QRectF(kMapMarkerPainterMargin, kMapMarkerPainterMargin, kMapMarkerPainterPin,
                                   kMapMarkerPainterPin));
    }
    // The painter's block has ended by now, so the shape is complete before the shadow is made
    // from it. The shape is then drawn over its own shadow.
    QImage sprite = shadowImage(shape, MapMarkerPainter::kShadowBlurRadius, MapMarkerPainter::kPinShadowOpacity);
    {
        QPainter painter(&sprite);
        painter.drawImage(QPointF(0, 0), shape);
    }
    return QPixmap::fromImage(std::move(sprite));
}

// "asset/image/rp_pin.png" is drawn from our own "asset/image/rp_pin.svg".
QString svgAssetOf(const QString &imagePath)
{
    // A path with another ending is passed on unchanged.
    return imagePath.endsWith(u".png"_s) ? imagePath.chopped(4) + u".svg"_s : imagePath;
}

} // namespace

// Covers the same fields as the defaulted operator==. A field added to BubbleKey belongs here too,
// or keys that differ only in it share one hash.
size_t qHash(const MapMarkerPainter::BubbleKey &key, size_t seed)
{
    return qHashMulti(seed, key.text, key.fill, key.selected, key.textSize, key.height, key.ratio);
}

MapMarkerPainter::MapMarkerPainter() : _shadows(kShadowsKiB) {}

MapMarkerPainter::~MapMarkerPainter() = default;

MapMarkerPainter &MapMarkerPainter::shared()
{
    static MapMarkerPainter painter;
    // A static's initialiser runs once, so the post routine is added a single time however often
    // shared() is called. Without it the pixmaps would live until the statics are destroyed, after
    // the application object has gone.
    static const bool releasedWithTheApplication = [] {
        // Pixmaps go while the application that made them still stands.
        qAddPostRoutine([] { shared().clear(); });
        return true;
    }();
    Q_UNUSED(releasedWithTheApplication);
    return painter;
}

qreal MapMarkerPainter::textWidth(const QString &text, qreal size)
{
    // Keyed by size first, then by text, so a full table of one size is emptied without touching
    // the others.
    QHash<QString, qreal> &widths = _widths[size];
    if (const auto found = widths.constFind(text); found != widths.cend()) {
        return *found;
    }
    if (widths.size() >= kMaxWidths) {
        widths.clear();
    }
    const qreal width = mapMarkerTextWidth(text, size);
    widths.insert(text, width);
    return width;
}

MapMarkerTextMeasure MapMarkerPainter::measure()
{
    // The function holds a bare pointer to this painter and must not outlive it.
    return [this](const QString &text, qreal size) { return textWidth(text, size); };
}

// Without this call every face drawn would carry the same frame number, and a full cache could
// give none of them up.
void MapMarkerPainter::beginFrame()
{
    ++_frame;
    _sweptThisFrame = false;
}

// The returned reference points into the hash, so use it before another sprite is inserted or
// clear() runs.
const QPixmap &MapMarkerPainter::pinSprite(const QString &imagePath, qreal ratio)
{
    QHash<qreal, QPixmap> &sprites = _pins[imagePath];
    if (const auto found = sprites.constFind(ratio); found != sprites.cend()) {
        return *found;
    }
    // Stays null when the image is missing or unreadable. The null pixmap is cached as well, so
    // the failed load and its log line aren't repeated at each paint.
    QPixmap sprite;
    try {
        QSvgRenderer renderer(loadAsset(svgAssetOf(imagePath)).toUtf8());
        if (renderer.isValid()) {
            sprite = spriteWithShadow(ratio, [&renderer](QPainter &painter, const QRectF &area) {
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter, area);
            });
        } else {
            log.debug(u"unreadable pin image "_s + imagePath);
        }
    } catch (const AssetError &) {
        log.debug(u"no pin image "_s + imagePath);
    }
    return sprites.insert(ratio, sprite).value();
}

const QPixmap &MapMarkerPainter::dotSprite(qreal ratio)
{
    if (const auto found = _dots.constFind(ratio); found != _dots.cend()) {
        return *found;
    }
    const QPixmap sprite = spriteWithShadow(ratio, [](QPainter &painter, const QRectF &area) {
        MapRpCircle::paint(painter, area, AppStyle::kMapRendezvousPointDot);
    });
    return _dots.insert(ratio, sprite).value();
}

// Lays the text out once for an untransformed painter with this font. The painter has to carry the
// same font when it draws, or Qt lays the text out again.
const QStaticText &MapMarkerPainter::preparedText(const QString &text, qreal size)
{
    QHash<QString, QStaticText> &texts = _texts[size];
    if (const auto found = texts.constFind(text); found != texts.cend()) {
        return *found;
    }
    if (texts.size() >= kMaxTexts) {
        texts.clear();
    }
    QStaticText prepared(text);
    // Otherwise Qt would guess the format, and a text that looks like markup would be drawn as
    // rich text.
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    prepared.prepare(QTransform(), mapMarkerFont(size));
    return texts.insert(text, prepared).value();
}

void MapMarkerPainter::paintPin(QPainter &painter, const QString &imagePath, const QRectF &pinRect)
{
    const QPixmap &sprite = pinSprite(imagePath, paintRatioOf(painter));
    if (!sprite.isNull()) {
        // The pin begins one margin inside its sprite, so the sprite starts that much further up
        // and left: a pin at (88, 176) is drawn from (58, 146).
        painter.drawPixmap(pinRect.topLeft() - QPointF(kMapMarkerPainterMargin, kMapMarkerPainterMargin), sprite);
    }
}

void MapMarkerPainter::paint(QPainter &painter, const MapMarker &marker, const MapMarkerGeometry &geometry)
{
    if (geometry.shape == MapMarkerGeometry::Shape::dot) {
        painter.drawPixmap(geometry.pinRect.topLeft() - QPointF(kMapMarkerPainterMargin, kMapMarkerPainterMargin),
                           dotSprite(paintRatioOf(painter)));
        return;
    }
    paintPin(painter, marker.imagePath, geometry.pinRect);
    if (geometry.bubbleRect) {
        paintBubble(painter, *geometry.bubbleRect, marker.text, marker.bubbleTextSize, marker.bubbleColor,
                    marker.isSelected);
    }
}

// Used both for filling a cached sprite and for drawing straight onto the map, so the two look
// alike. It restores the painter's state at the end.
void MapMarkerPainter::paintBubbleFace(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize,
                                       const QColor &fill, const QColor &textColour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(MapBubbleBorder::outerPath(rect), fill);
    // Centred in the body on one line; the bubble was sized to the text.
    const QFont font = mapMarkerFont(textSize);
    // The tail takes no part in the centring: a bubble 45 high with a 12-pixel tail centres its
    // line within the upper 33.
    const qreal body = rect.height() - MapBubbleBorder::kTailHeight;
    // In a bubble 100 wide, a text of 68 starts 16 from the left. A text of 100 would start at 0
    // and is held at 8, running on to the right.
    const qreal x = std::max(rect.center().x() - textWidth(text, textSize) / 2, rect.left() + kBubbleTextInset);
    const qreal top = rect.top() + (body - QFontMetricsF(font).height()) / 2;
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawStaticText(QPointF(x, top), preparedText(text, textSize));
    painter.restore();
}

// Tells whether the bytes fit, after at most one sweep a frame. A second sweep for the same ratio
// would find nothing, since the first removes each face older than this frame. That includes faces
// the frame has yet to draw, which are then made anew if there is room.
bool MapMarkerPainter::makeRoom(qsizetype bytes, std::optional<qreal> ratio)
{
    if (_bubbleBytes + bytes <= _bubbleBudget) {
        return true;
    }
    if (_sweptThisFrame) {
        return false;
    }
    _sweptThisFrame = true;
    // A frame at one pixel ratio leaves the bubbles of another (the map rendered into an image of its own
    // between two frames on the screen).
    for (auto entry = _bubbles.begin(); entry != _bubbles.end();) {
        if (entry->lastFrame < _frame && (!ratio || entry.key().ratio == *ratio)) {
            // The count is lowered before the erase, which destroys the entry it reads from.
            _bubbleBytes -= entry->bytes;
            entry = _bubbles.erase(entry);
        } else {
            ++entry;
        }
    }
    return _bubbleBytes + bytes <= _bubbleBudget;
}

void MapMarkerPainter::paintBubble(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize,
                                   const QColor &fill, bool selected)
{
    const QColor background = selected ? AppStyle::kMapSelectedBubble : fill;
    const QColor textColour = selected ? AppStyle::kMapSelectedBubbleText : AppStyle::kMapBubbleText;
    const qreal ratio = paintRatioOf(painter);
    // The shadow comes from its own cache, shared by every bubble of the size; the sprite holds the face.
    _shadows.paint(painter, rect.topLeft() - QPointF(kMapMarkerPainterMargin, kMapMarkerPainterMargin), rect.size());
    // This one position serves the cached, the fresh and the directly painted face, so a bubble
    // doesn't shift when it changes from one to another.
    const QPointF faceAt = onDevicePixel(rect.topLeft(), ratio);
    // The width is left out of the key: callers must derive it from the text and its size, as
    // layoutMapMarker does. A second width for the same text would be given the first one's
    // sprite.
    BubbleKey key{text, background.rgba(), selected, textSize, rect.height(), ratio};
    if (const auto found = _bubbles.find(key); found != _bubbles.end()) {
        found->lastFrame = _frame;
        painter.drawPixmap(faceAt, found->pixmap);
        return;
    }
    const QSize pixels = devicePixels(rect.size(), ratio);
    // Four bytes a pixel: a bubble of 100 x 45 at ratio 2 takes 200 * 90 * 4 = 72,000. The cast
    // comes first so that the product is worked out in the wider type.
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
    if (!makeRoom(bytes, ratio)) {
        // The budget is spent, so the face is drawn without being kept and the cache stays as it
        // is.
        paintBubbleFace(painter, QRectF(faceAt, rect.size()), text, textSize, background, textColour);
        return;
    }
    QImage sprite = transparentImage(rect.size(), ratio);
    {
        QPainter spritePainter(&sprite);
        paintBubbleFace(spritePainter, QRectF(QPointF(0, 0), rect.size()), text, textSize, background, textColour);
    }
    // The lookup above missed, so this creates the entry and its bytes are counted once. It comes
    // after makeRoom, whose erasing could invalidate a reference taken earlier.
    BubbleSprite &entry = _bubbles[std::move(key)];
    entry.pixmap = QPixmap::fromImage(std::move(sprite));
    entry.lastFrame = _frame;
    entry.bytes = bytes;
    _bubbleBytes += bytes;
    painter.drawPixmap(faceAt, entry.pixmap);
}

// Only the shadow comes from a cache here; fill and text are drawn afresh at each call.
void MapMarkerPainter::paintTextBubble(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize,
                                       const QMarginsF &padding)
{
    _shadows.paint(painter, rect.topLeft() - QPointF(kMapMarkerPainterMargin, kMapMarkerPainterMargin), rect.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(MapBubbleBorder::outerPath(rect), AppStyle::kMapBubble);
    painter.setFont(mapMarkerFont(textSize));
    painter.setPen(AppStyle::kMapBubbleText);
    // First the border's own margins, with the tail, come off, then the caller's padding. No wrap
    // flag is set below, so lines break only where the text has a line break.
    const QRectF body = rect.marginsRemoved(MapBubbleBorder::dimensions()).marginsRemoved(padding);
    painter.drawText(body, Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

MapMarkerPainter::Sprite MapMarkerPainter::renderSprite(const MapMarker &marker, const MapMarkerGeometry &geometry,
                                                        qreal devicePixelRatio)
{
    // Whole logical pixels, so that a blit at topLeft lands where the painting would.
    const QRectF bounds = geometry.paintBounds().toAlignedRect();
    QImage image = transparentImage(bounds.size(), devicePixelRatio);
    {
        QPainter painter(&image);
        // Brings the bounds' corner to the image's origin, so the geometry can be used unchanged.
        // Bounds from 58.3 to 142.3 widen to 58 to 143, and the shift by a whole 58 keeps the 0.3.
        painter.translate(-bounds.topLeft());
        paint(painter, marker, geometry);
    }
    return {std::move(image), bounds.topLeft()};
}

// Permits a fresh sweep at once, over all pixel ratios. Faces drawn in the current frame stay even
// so, and bubbleBytes() can remain above a lowered budget until a later sweep.
void MapMarkerPainter::setBubbleBudget(qsizetype bytes)
{
    _bubbleBudget = bytes;
    _sweptThisFrame = false;
    makeRoom(0);
}

void MapMarkerPainter::setShadowBudget(qsizetype kib)
{
    _shadows.setBudget(kib);
}

// The byte count has to go back to zero together with the faces. The budgets and the frame number
// stay as they are.
void MapMarkerPainter::clear()
{
    _pins.clear();
    _dots.clear();
    _shadows.clear();
    _bubbles.clear();
    _widths.clear();
    _texts.clear();
    _bubbleBytes = 0;
}

} // namespace hv
