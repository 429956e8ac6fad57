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
    // The picture follows the map by strips, one a frame while the map lies in it, and at once when the map
    // jumps beyond its margin; every frame shows what painting afresh would, across the picture's wrapped edges.
    void followsTheMapByStrips()
    {
        MapWrappedPicture picture;
        QVERIFY(picture.make(kView, 1, qsizetype(1) << 30, Qt::white, paintCells));
        int strips = 0;
        QPoint move;
        // 10 pixels a frame, then diagonally, then a jump beyond the margin.
        QList<QPoint> moves(40, QPoint(-10, -4));
        moves << QList<QPoint>(40, QPoint(9, 9));
        moves << QPoint(-300, 0);
        for (const QPoint &step : std::as_const(moves)) {
            move += step;
            const QRect view(-move, kView);
            const int painted = picture.slideTo(picture.windowFor(view), paintCells);
            strips += painted;
            if (step.x() == -300) {
                QVERIFY(painted > 0); // the map left the window
            } else {
                QVERIFY(painted <= 1);
            }
            QVERIFY(picture.window().contains(view));
            QCOMPARE(throughPicture(picture, move), afresh(move));
        }
        QVERIFY(strips >= 5);
    }
};

QTEST_MAIN(TestMapWrappedPicture)
#include "tst_map_wrapped_picture.moc"
