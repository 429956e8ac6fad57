#include <cmath>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "ui/map/map_wrapped_picture.h"

using hv::MapWrappedPicture;

namespace {

constexpr QSize kView(300, 200);

// Cells of 16 logical pixels, each its own colour: a strip painted at the wrong place shows.
void paintCells(QPainter &painter, const QRectF &area)
{
    const int left = int(std::floor(area.left() / 16));
    const int top = int(std::floor(area.top() / 16));
    for (int x = left; x * 16 < area.right(); ++x) {
        for (int y = top; y * 16 < area.bottom(); ++y) {
            painter.fillRect(QRectF(x * 16, y * 16, 16, 16), QColor((x * 37) & 255, (y * 59) & 255, 128));
        }
    }
}

// The map at `move` from the plane, through the picture and painted afresh.
QImage throughPicture(const MapWrappedPicture &picture, QPoint move)
{
    QImage image(kView, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.blit(painter, QRect(-move, kView), move);
    return image;
}

QImage afresh(QPoint move)
{
    QImage image(kView, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(move);
    paintCells(painter, QRectF(QPointF(-move), QSizeF(kView)));
    return image;
}

} // namespace

class TestMapWrappedPicture : public QObject
{
    Q_OBJECT

private slots:
    // Two pictures of one map never both paint a strip on one frame: the second waits while the map lies
    // inside it and follows on the next frame, or at once when the map would leave it. Every frame shows
    // what painting afresh would. Outside a frame, both follow at once.
    void picturesOfOneFramePaintOneStrip()
    {
        MapWrappedPicture tiles;
        MapWrappedPicture markers;
        QVERIFY(tiles.make(kView, 1, qsizetype(1) << 30, Qt::white, paintCells));
        QVERIFY(markers.make(kView, 1, qsizetype(1) << 30, Qt::white, paintCells));
        int tileStrips = 0;
        int markerStrips = 0;
        bool waited = false;
        QPoint move;
        // 10 pixels a frame, then a jump beyond the margin.
        QList<QPoint> moves(40, QPoint(-10, -4));
        moves << QPoint(-300, 0);
        for (const QPoint &step : std::as_const(moves)) {
            move += step;
            const QRect view(-move, kView);
            const MapWrappedPicture::Frame frame;
            const int painted = tiles.slideTo(tiles.windowFor(view), paintCells);
            tileStrips += painted;
            const QRect window = markers.windowFor(view);
            const int later = markers.slideTo(window, paintCells);
            markerStrips += later;
            if (step.x() == -300) {
                QVERIFY(painted > 0 && later > 0); // the map left both pictures' windows
            } else {
                QVERIFY(painted == 0 || later == 0);
                // Both pictures follow the same map from the same window: the first strip of one is one the
                // other waits for.
                waited = waited || painted > 0;
            }
            QVERIFY(markers.window().contains(view));
            QCOMPARE(throughPicture(tiles, move), afresh(move));
            QCOMPARE(throughPicture(markers, move), afresh(move));
        }
        QVERIFY(waited);
        QVERIFY(tileStrips >= 5);
        QVERIFY(markerStrips >= 5);

        // Outside a frame nothing waits.
        move += QPoint(-100, 0);
        const QRect view(-move, kView);
        QVERIFY(tiles.slideTo(tiles.windowFor(view), paintCells) > 0);
        QVERIFY(markers.slideTo(markers.windowFor(view), paintCells) > 0);
        QCOMPARE(throughPicture(markers, move), afresh(move));
    }
};

QTEST_MAIN(TestMapWrappedPicture)
#include "tst_map_wrapped_picture.moc"
