#include <cmath>

#include <QFontInfo>
#include <QPainter>
#include <QTest>

#include "ui/common/app_look_and_feel.h"
#include "ui/map/marker/map_bubble_border.h"
#include "ui/map/marker/map_marker.h"
#include "ui/map/marker/map_marker_painter.h"
#include "ui/map/marker/marker_shadow.h"

using namespace Qt::StringLiterals;
using hv::MapMarker;
using hv::MapMarkerGeometry;
using hv::MapMarkerPainter;

namespace {

QImage alphaMask(QSize size, QRect filled)
{
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    for (int y = filled.top(); y <= filled.bottom(); ++y) {
        for (int x = filled.left(); x <= filled.right(); ++x) {
            mask.scanLine(y)[x] = 255;
        }
    }
    return mask;
}

int alphaAt(const QImage &mask, int x, int y)
{
    return mask.constScanLine(y)[x];
}

qint64 alphaSum(const QImage &mask)
{
    qint64 sum = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            sum += alphaAt(mask, x, y);
        }
    }
    return sum;
}

// The pixel at a logical position of an image drawn at a pixel ratio.
QColor pixelAt(const QImage &image, QPointF logical)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

MapMarker pinWithBubble(const QString &text, QColor colour, bool selected)
{
    return {.imagePath = hv::kRendezvousPointPinImage.toString(),
            .offset = QPointF(200, 150),
            .isSelected = selected,
            .text = text,
            .bubbleColor = colour,
            .bubbleTextSize = selected ? 17.0 : 13.0,
            .bubbleHeight = selected ? 49.0 : 45.0};
}

} // namespace

class TestMapMarkerPainter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // Three box passes spread an edge like a Gaussian of sigma: half way at the edge, about 16 % one sigma
    // beyond it, nothing three and a half sigma away; the same across rows and columns; the mass kept.
    void blurSpreadsAnEdgeLikeAGaussian()
    {
        const qreal sigma = hv::shadowSigma(16);
        QVERIFY(std::abs(sigma - 9.74) < 0.01);
        QImage mask = alphaMask(QSize(200, 200), QRect(0, 0, 100, 200));
        QImage turned = alphaMask(QSize(200, 200), QRect(0, 0, 200, 100));
        hv::blurAlphaMask(mask, sigma);
        hv::blurAlphaMask(turned, sigma);
        const int row = 100;
        QVERIFY(std::abs(alphaAt(mask, 99, row) + alphaAt(mask, 100, row) - 255) <= 3);
        const int oneSigma = alphaAt(mask, 100 + static_cast<int>(std::lround(sigma)), row);
        QVERIFY2(std::abs(oneSigma - 40) <= 8, qPrintable(QString::number(oneSigma)));
        QCOMPARE(alphaAt(mask, 100 + 35, row), 0);
        QCOMPARE(alphaAt(mask, 99 - 35, row), 255);
        for (int d = 0; d < 40; d += 3) {
            QVERIFY(std::abs(alphaAt(mask, 100 + d, row) - alphaAt(turned, row, 100 + d)) <= 1);
        }

        QImage square = alphaMask(QSize(161, 161), QRect(60, 60, 41, 41));
        const qint64 before = alphaSum(square);
        hv::blurAlphaMask(square, sigma);
        QVERIFY(std::abs(alphaSum(square) - before) < before / 50);
        QCOMPARE(alphaAt(square, 80, 80 - 30), alphaAt(square, 80, 80 + 30));
    }

    // The outline: a rounded body over the rectangle less 12 at the bottom, the tail's tip 12 below the middle.
    void bubbleBorderOutline()
    {
        const QRectF rect(10, 20, 100, 45);
        const QPainterPath path = hv::MapBubbleBorder::outerPath(rect);
        QCOMPARE(path.boundingRect(), rect);
        QVERIFY(path.contains(QPointF(60, 40)));
        QVERIFY(path.contains(QPointF(60, 63)));
        QVERIFY(!path.contains(QPointF(70, 60)));
        QVERIFY(!path.contains(QPointF(11, 21)));
        QVERIFY(!path.contains(QPointF(109, 52)));
        QVERIFY(hv::MapBubbleBorder::innerPath(rect).isEmpty());
        QCOMPARE(hv::MapBubbleBorder::dimensions(), QMarginsF(0, 0, 0, 12));
        // A bubble without text, 32 wide, has round ends.
        QVERIFY(hv::MapBubbleBorder::outerPath(QRectF(0, 0, 32, 45)).contains(QPointF(16, 16)));
    }

    // Bubble texts are set in the Japanese face, bold, with 0.18 pixels between letters.
    void bubbleFont()
    {
        const QFont font = hv::mapMarkerFont(13);
        QCOMPARE(QFontInfo(font).family(), u"Noto Sans CJK JP"_s);
        QVERIFY(QFontInfo(font).bold());
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        // Held in 1/64 pixels.
        QVERIFY(std::abs(font.letterSpacing() - 0.18) <= 1.0 / 64);
        QVERIFY(hv::mapMarkerTextWidth(u"地点"_s, 17) > hv::mapMarkerTextWidth(u"地点"_s, 13));
    }

    // One marker's sprite at each pixel ratio: the pin in its colour, the bubble body in its fill (blue when
    // selected), black shadows of low opacity around both, nothing beyond the shadows.
    void markerSprites_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("selected");
        QTest::newRow("ratio 1") << 1.0 << false;
        QTest::newRow("ratio 1, selected") << 1.0 << true;
        QTest::newRow("ratio 2") << 2.0 << false;
        QTest::newRow("ratio 1.5, selected") << 1.5 << true;
    }
    void markerSprites()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, selected);
        MapMarkerPainter painter;
        const MapMarker marker = pinWithBubble(u"001 12-P-3 地点"_s, QColor(0xFF, 0xB9, 0xB9), selected);
        const MapMarkerGeometry geometry = hv::layoutMapMarker(marker, 13, painter.measure());
        const MapMarkerPainter::Sprite sprite = painter.renderSprite(marker, geometry, ratio);
        const QRectF bounds = geometry.paintBounds().toAlignedRect();
        QCOMPARE(sprite.topLeft, bounds.topLeft());
        QCOMPARE(sprite.image.size(), (bounds.size() * ratio).toSize());
        const auto at = [&](QPointF mapPoint) { return pixelAt(sprite.image, mapPoint - sprite.topLeft); };

        // The bubble's shadow falls lightly on the pin below it.
        QVERIFY(near(at(marker.offset - QPointF(0, 6)), QColor(0x00, 0x85, 0xFF), 8));
        const QRectF bubble = *geometry.bubbleRect;
        const QColor fill = selected ? QColor(0x00, 0x85, 0xFF) : marker.bubbleColor;
        QCOMPARE(at(QPointF(bubble.left() + 8, bubble.top() + (bubble.height() - 12) / 2)), fill);
        for (const QPointF shadow :
             {marker.offset + QPointF(14, -12), QPointF(bubble.right() + 6, bubble.center().y())}) {
            const QColor pixel = at(shadow);
            QVERIFY2(pixel.alpha() > 0 && pixel.alpha() < 0.45 * 255 && pixel.red() == 0,
                     qPrintable(QString::number(shadow.x())));
        }
        QCOMPARE(sprite.image.pixelColor(0, 0).alpha(), 0);
    }

    // At zoom 12 a rendezvous point is a dot: blue inside a white ring, nothing above it.
    void dotSprite()
    {
        MapMarkerPainter painter;
        const MapMarker marker = pinWithBubble(u"地点"_s, Qt::white, true);
        const MapMarkerGeometry geometry = hv::layoutMapMarker(marker, 12, painter.measure());
        QCOMPARE(geometry.shape, MapMarkerGeometry::Shape::dot);
        const MapMarkerPainter::Sprite sprite = painter.renderSprite(marker, geometry, 1);
        const QPointF centre = geometry.pinRect.center() - sprite.topLeft;
        QCOMPARE(pixelAt(sprite.image, centre), QColor(0x00, 0x84, 0xFF));
        QVERIFY(near(pixelAt(sprite.image, centre + QPointF(9.3, 0)), Qt::white, 40));
        QVERIFY(pixelAt(sprite.image, centre - QPointF(0, 30)).alpha() < 40);
    }

    // A bubble's shadow, cut from the template or blurred on its own when narrow, is the blur of its outline.
    void bubbleShadowsAreTheBlurOfTheOutline_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qsizetype>("shadowKiB"); // 0: the default budget
        QTest::newRow("wide") << 300.0 << 45.0 << 1.0 << qsizetype(0);
        QTest::newRow("wide, selected height") << 420.0 << 49.0 << 1.0 << qsizetype(0);
        QTest::newRow("wide, ratio 2") << 300.0 << 45.0 << 2.0 << qsizetype(0);
        QTest::newRow("narrow") << 120.0 << 45.0 << 1.0 << qsizetype(0);
        // A shadow larger than the whole cache, as a very long label makes, is drawn all the same.
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            QTest::addRow("above the shadow budget, ratio %g", ratio) << 300.0 << 45.0 << ratio << qsizetype(8);
            QTest::addRow("narrow above the shadow budget, ratio %g", ratio) << 120.0 << 45.0 << ratio << qsizetype(8);
        }
    }
    void bubbleShadowsAreTheBlurOfTheOutline()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(qreal, ratio);
        QFETCH(qsizetype, shadowKiB);
        const qreal margin = MapMarkerGeometry::kShadowMargin;
        const QSizeF outer(width + 2 * margin, height + 2 * margin);
        const QRectF rect(QPointF(margin, margin), QSizeF(width, height));
        MapMarkerPainter painter;
        if (shadowKiB > 0) {
            painter.setShadowBudget(shadowKiB);
        }
        QImage painted((outer * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(ratio);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            painter.paintBubble(p, rect, QString(), 13, Qt::white, false);
        }
        QImage expected = hv::shadowImage(hv::MapBubbleBorder::outerPath(rect), outer, QPointF(0, 0), ratio, 16, 0.45);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(hv::MapBubbleBorder::outerPath(rect), Qt::white);
        }
        QCOMPARE(painted.size(), expected.size());
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                QVERIFY2(near(painted.pixelColor(x, y), expected.pixelColor(x, y), 1),
                         qPrintable(u"%1,%2"_s.arg(x).arg(y)));
            }
        }
    }

    // A frame at one pixel ratio that needs room gives up its own ratio's bubbles of earlier frames, not those of
    // another ratio (the map rendered into an image of its own between two frames on the screen).
    void aFrameAtOneRatioKeepsTheBubblesOfAnother()
    {
        MapMarkerPainter painter;
        const QRectF rect(40, 40, 120, 45);
        const auto draw = [&](qreal ratio, const QString &text) {
            QImage image((QSizeF(300, 200) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter p(&image);
            painter.paintBubble(p, rect, text, 13, QColor(0xB9, 0xFF, 0xD1), false);
        };
        painter.beginFrame();
        draw(2.0, u"地点"_s);
        const qsizetype atTwo = painter.bubbleBytes();
        draw(1.0, u"前"_s);
        const qsizetype atOne = painter.bubbleBytes() - atTwo;
        painter.setBubbleBudget(atTwo + atOne);
        painter.beginFrame();
        draw(1.0, u"新しい"_s);
        QCOMPARE(painter.bubbleBytes(), atTwo + atOne);
        QCOMPARE(painter.cachedBubbles(), qsizetype(2));
    }

    // Bubble sprites stay within their budget: once it is spent by bubbles of the current frame, further
    // bubbles are drawn directly, and look the same; bubbles of earlier frames give way to new ones.
    void bubbleSpritesStayWithinTheirBudget()
    {
        MapMarkerPainter painter;
        const QRectF rect(40, 40, 120, 45);
        QImage cached(300, 200, QImage::Format_ARGB32_Premultiplied);
        QImage direct = cached;
        const auto draw = [&](QImage &image, const QString &text) {
            image.fill(Qt::white);
            QPainter p(&image);
            painter.paintBubble(p, rect, text, 13, QColor(0xB9, 0xFF, 0xD1), false);
        };
        painter.beginFrame();
        draw(cached, u"地点"_s);
        QCOMPARE(painter.cachedBubbles(), qsizetype(1));
        const qsizetype oneBubble = painter.bubbleBytes();
        painter.setBubbleBudget(oneBubble * 3);
        for (int i = 0; i < 10; ++i) {
            draw(direct, QString::number(i));
        }
        QCOMPARE(painter.cachedBubbles(), qsizetype(3));
        QVERIFY(painter.bubbleBytes() <= oneBubble * 3);
        draw(direct, u"地点"_s); // cached this frame
        painter.beginFrame();
        draw(direct, u"新しい"_s);
        QCOMPARE(painter.cachedBubbles(), qsizetype(1));

        painter.setBubbleBudget(0);
        painter.beginFrame();
        draw(direct, u"地点"_s);
        QCOMPARE(painter.cachedBubbles(), qsizetype(0));
        for (int y = 0; y < cached.height(); ++y) {
            for (int x = 0; x < cached.width(); ++x) {
                QVERIFY2(near(cached.pixelColor(x, y), direct.pixelColor(x, y), 2),
                         qPrintable(u"%1,%2"_s.arg(x).arg(y)));
            }
        }
    }
};

QTEST_MAIN(TestMapMarkerPainter)
#include "tst_map_marker_painter.moc"
