#include "ui/map/marker/map_marker_painter.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include "common/util/load_asset.h"
#include "common/util/log.h"
#include "ui/common/app_style.h"
#include "ui/map/marker/map_bubble_border.h"
#include "ui/map/marker/map_rp_circle.h"
#include "ui/map/marker/marker_shadow.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr qreal kMargin = MapMarkerGeometry::kShadowMargin;
constexpr qreal kPin = MapMarkerGeometry::kPinSize;
constexpr qreal kBubbleTextInset = 8;
// Bubble shadows of different sizes kept, in KiB.
constexpr qsizetype kShadowBudgetKiB = 32 * 1024;
// Text widths kept per size before the table starts again.
constexpr qsizetype kMaxWidths = 50000;

qreal ratioOf(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

QSize devicePixels(QSizeF logical, qreal ratio)
{
    return {static_cast<int>(std::ceil(logical.width() * ratio)),
            static_cast<int>(std::ceil(logical.height() * ratio))};
}

QImage transparentImage(QSizeF logical, qreal ratio)
{
    QImage image(devicePixels(logical, ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A shape of the pin's size with its shadow below it, the shape at (kMargin, kMargin).
template <class PaintShape>
QPixmap spriteWithShadow(qreal ratio, const PaintShape &paintShape)
{
    const QSizeF size(kPin + 2 * kMargin, kPin + 2 * kMargin);
    QImage shape = transparentImage(size, ratio);
    {
        QPainter painter(&shape);
        paintShape(painter, QRectF(kMargin, kMargin, kPin, kPin));
    }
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
    return imagePath.endsWith(u".png"_s) ? imagePath.chopped(4) + u".svg"_s : imagePath;
}

} // namespace

size_t qHash(const MapMarkerPainter::BubbleKey &key, size_t seed)
{
    return qHashMulti(seed, key.text, key.fill, key.selected, key.textSize, key.height, key.ratio);
}

size_t qHash(const MapMarkerPainter::ShadowKey &key, size_t seed)
{
    return qHashMulti(seed, key.width, key.height, key.ratio);
}

MapMarkerPainter::MapMarkerPainter() : _shadows(kShadowBudgetKiB) {}

MapMarkerPainter::~MapMarkerPainter() = default;

MapMarkerPainter &MapMarkerPainter::shared()
{
    static MapMarkerPainter painter;
    return painter;
}

qreal MapMarkerPainter::textWidth(const QString &text, qreal size)
{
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
    return [this](const QString &text, qreal size) { return textWidth(text, size); };
}

void MapMarkerPainter::beginFrame()
{
    ++_frame;
    _sweptThisFrame = false;
}

const QPixmap &MapMarkerPainter::pinSprite(const QString &imagePath, qreal ratio)
{
    QHash<qreal, QPixmap> &sprites = _pins[imagePath];
    if (const auto found = sprites.constFind(ratio); found != sprites.cend()) {
        return *found;
    }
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

QPixmap MapMarkerPainter::bubbleShadow(QSizeF size, qreal ratio)
{
    const QSize pixels = devicePixels(size, ratio);
    const ShadowKey key{pixels.width(), pixels.height(), ratio};
    if (const QPixmap *found = _shadows.object(key)) {
        return *found;
    }
    // The size of whole device pixels, so that bubbles of nearly the same width share one shadow.
    const QSizeF snapped(pixels.width() / ratio, pixels.height() / ratio);
    const QSizeF outer(snapped.width() + 2 * kMargin, snapped.height() + 2 * kMargin);
    const QImage shadow = shadowImage(MapBubbleBorder::outerPath(QRectF(QPointF(0, 0), snapped)), outer,
                                      QPointF(kMargin, kMargin), ratio, kShadowBlurRadius, kBubbleShadowOpacity);
    auto *pixmap = new QPixmap(QPixmap::fromImage(shadow));
    const QPixmap copy = *pixmap;
    _shadows.insert(key, pixmap, std::max<qsizetype>(1, shadow.sizeInBytes() / 1024));
    return copy;
}

void MapMarkerPainter::paintPin(QPainter &painter, const QString &imagePath, const QRectF &pinRect)
{
    const QPixmap &sprite = pinSprite(imagePath, ratioOf(painter));
    if (!sprite.isNull()) {
        painter.drawPixmap(pinRect.topLeft() - QPointF(kMargin, kMargin), sprite);
    }
}

void MapMarkerPainter::paint(QPainter &painter, const MapMarker &marker, const MapMarkerGeometry &geometry)
{
    if (geometry.shape == MapMarkerGeometry::Shape::dot) {
        painter.drawPixmap(geometry.pinRect.topLeft() - QPointF(kMargin, kMargin), dotSprite(ratioOf(painter)));
        return;
    }
    paintPin(painter, marker.imagePath, geometry.pinRect);
    if (geometry.bubbleRect) {
        paintBubble(painter, *geometry.bubbleRect, marker.text, marker.bubbleTextSize, marker.bubbleColor,
                    marker.isSelected);
    }
}

void MapMarkerPainter::paintBubbleFace(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize,
                                       const QColor &fill, const QColor &textColour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(MapBubbleBorder::outerPath(rect), fill);
    const QFont font = mapMarkerFont(textSize);
    const QFontMetricsF metrics(font);
    const qreal body = rect.height() - MapBubbleBorder::kTailHeight;
    // Centred in the body, on one line; the bubble was sized to the text.
    const qreal x = rect.center().x() - textWidth(text, textSize) / 2;
    const qreal baseline = rect.top() + (body - metrics.height()) / 2 + metrics.ascent();
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(QPointF(std::max(x, rect.left() + kBubbleTextInset), baseline), text);
    painter.restore();
}

bool MapMarkerPainter::makeRoom(qsizetype bytes)
{
    if (_bubbleBytes + bytes <= _bubbleBudget) {
        return true;
    }
    if (_sweptThisFrame) {
        return false;
    }
    _sweptThisFrame = true;
    for (auto entry = _bubbles.begin(); entry != _bubbles.end();) {
        if (entry->lastFrame < _frame) {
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
    const qreal ratio = ratioOf(painter);
    const QPointF spriteAt = rect.topLeft() - QPointF(kMargin, kMargin);
    BubbleKey key{text, background.rgba(), selected, textSize, rect.height(), ratio};
    if (const auto found = _bubbles.find(key); found != _bubbles.end()) {
        found->lastFrame = _frame;
        painter.drawPixmap(spriteAt, found->pixmap);
        return;
    }
    const QPixmap shadow = bubbleShadow(rect.size(), ratio);
    const QSizeF outer(rect.width() + 2 * kMargin, rect.height() + 2 * kMargin);
    const QSize pixels = devicePixels(outer, ratio);
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
    if (!makeRoom(bytes)) {
        painter.drawPixmap(spriteAt, shadow);
        paintBubbleFace(painter, rect, text, textSize, background, textColour);
        return;
    }
    QImage sprite = transparentImage(outer, ratio);
    {
        QPainter spritePainter(&sprite);
        spritePainter.drawPixmap(QPointF(0, 0), shadow);
        paintBubbleFace(spritePainter, QRectF(QPointF(kMargin, kMargin), rect.size()), text, textSize, background,
                        textColour);
    }
    BubbleSprite &entry = _bubbles[std::move(key)];
    entry.pixmap = QPixmap::fromImage(std::move(sprite));
    entry.lastFrame = _frame;
    entry.bytes = bytes;
    _bubbleBytes += bytes;
    painter.drawPixmap(spriteAt, entry.pixmap);
}

void MapMarkerPainter::paintTextBubble(QPainter &painter, const QRectF &rect, const QString &text, qreal textSize,
                                       const QMarginsF &padding)
{
    painter.drawPixmap(rect.topLeft() - QPointF(kMargin, kMargin), bubbleShadow(rect.size(), ratioOf(painter)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(MapBubbleBorder::outerPath(rect), AppStyle::kMapBubble);
    painter.setFont(mapMarkerFont(textSize));
    painter.setPen(AppStyle::kMapBubbleText);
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
        painter.translate(-bounds.topLeft());
        paint(painter, marker, geometry);
    }
    return {std::move(image), bounds.topLeft()};
}

void MapMarkerPainter::setBubbleBudget(qsizetype bytes)
{
    _bubbleBudget = bytes;
    _sweptThisFrame = false;
    makeRoom(0);
}

void MapMarkerPainter::clear()
{
    _pins.clear();
    _dots.clear();
    _shadows.clear();
    _bubbles.clear();
    _widths.clear();
    _bubbleBytes = 0;
}

} // namespace hv
