// The attachment photos' price on the UI thread, for one 24-megapixel photo (6000 x 4000, a noisy JPEG like a
// camera's): a detail's cell (225 x 184, filled and cropped) and the viewer's area (1500 x 830, whole), at pixel
// ratio 1. The UI thread now only draws a picture fitted by decodeFitted on the worker that decodes; the figure
// beside it is what the UI thread did when it received the whole decoded photo (scaling the cell's picture, and
// scaling the photo in each of the viewer's paints). The worker's own time is printed as well.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "ui/common/attachment/attachment_loader_notifier.h"

namespace {

constexpr int kRounds = 9;
constexpr QSize kCell{225, 184};
constexpr QSize kViewer{1500, 830};

QByteArray cameraPhoto()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qRgb((x / 16 + random() % 32) & 0xFF, (y / 16 + random() % 32) & 0xFF, random() % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QImage decodeWhole(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(0);
    return reader.read();
}

template <class F>
double medianMs(F &&step)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One paint of the viewer's area: the picture centred, scaled when it is not at its fitted size.
void paintViewer(QImage &target, const QImage &picture)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize size = picture.size().scaled(kViewer, Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((kViewer.width() - size.width()) / 2, (kViewer.height() - size.height()) / 2), size),
                      picture);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);
    const QByteArray bytes = cameraPhoto();
    const QImage whole = decodeWhole(bytes);
    QImage cellBefore;
    QImage viewerAfter;

    const double cellUiBefore = medianMs([&] {
        const QImage scaled = whole.scaled(kCell, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        cellBefore = scaled.copy((scaled.width() - kCell.width()) / 2, (scaled.height() - kCell.height()) / 2,
                                 kCell.width(), kCell.height());
    });
    const double workerBefore = medianMs([&] { (void)decodeWhole(bytes); });
    QImage cellAfter;
    const double cellWorkerAfter = medianMs([&] { cellAfter = hv::decodeFitted(bytes, {kCell, true}); });
    const double viewerWorkerAfter = medianMs([&] { viewerAfter = hv::decodeFitted(bytes, {kViewer, false}); });

    QImage screen(kViewer, QImage::Format_ARGB32_Premultiplied);
    QImage cellScreen(kCell, QImage::Format_ARGB32_Premultiplied);
    const double cellPaintAfter = medianMs([&] {
        QPainter painter(&cellScreen);
        painter.drawImage(QRect(QPoint(), kCell), cellAfter);
    });
    const double viewerPaintBefore = medianMs([&] { paintViewer(screen, whole); });
    const double viewerPaintAfter = medianMs([&] { paintViewer(screen, viewerAfter); });

    std::printf("photo 6000 x 4000, %lld KiB JPEG, median of %d\n", static_cast<long long>(bytes.size() / 1024),
                kRounds);
    std::printf("detail cell, UI thread:   %7.2f ms (was %7.2f ms scaling the decoded photo)\n", cellPaintAfter,
                cellUiBefore);
    std::printf("viewer paint, UI thread:  %7.2f ms (was %7.2f ms scaling the photo in the paint)\n", viewerPaintAfter,
                viewerPaintBefore);
    std::printf("worker, cell:             %7.2f ms (was %7.2f ms decoding whole)\n", cellWorkerAfter, workerBefore);
    std::printf("worker, viewer:           %7.2f ms\n", viewerWorkerAfter);
    return cellAfter.size() == kCell && viewerAfter.size() == QSize(1245, 830) ? 0 : 1;
}
