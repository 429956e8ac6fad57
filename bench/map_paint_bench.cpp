// One frame of the map's tile layer while the map is dragged round a circle (scale 4, then 6), against a bare
// QPainter blitting the same in-memory tiles: the price of the widget, its layer list and the tile lookups.
// Every tile of the path lies in the cache folder and in memory before timing; a download ends the run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSet>

#include "model/map/map_image_dictionary.h"
#include "model/map/map_input_controller.h"
#include "model/map/map_painter_information.h"
#include "model/repository/map_repository.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/map/map_image.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;
using hv::MapPainterInformation;
using hv::MapTile;

namespace {

constexpr int kFrames = 500;
constexpr int kFramesAtFirstScale = 250;
constexpr QSize kSize(1920, 1080);

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench: %s\n", qUtf8Printable(what));
    std::exit(1);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Every tile must come from the cache: a fetch means the setup is wrong.
class RefusingRepository final : public hv::MapRepository
{
public:
    QCoro::Task<void> fetchMap(QString url, QString) override
    {
        fail(u"a tile was fetched: "_s + url);
        co_return;
    }
};

QPoint dragOf(int frame)
{
    const double angle = 2.0 * std::numbers::pi * frame / 100.0;
    return {int(std::lround(12.0 * std::cos(angle))), int(std::lround(12.0 * std::sin(angle)))};
}

// The development server's coded tile colours.
QByteArray codedPng(const MapTile &tile)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(((tile.x % 256) + 256) % 256, ((tile.y % 256) + 256) % 256, 20 * (tile.zoomLevel - 5)));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

struct Frame {
    double lat = 0.0;
    double lon = 0.0;
    double scale = 0.0;
};

// The tiles of every frame of the path, walked on a viewport of its own with the same input controller.
template <class Visit>
void walk(MapPainterInformation &viewport, Visit visit)
{
    hv::MapInputController controller(std::shared_ptr<MapPainterInformation>(&viewport, [](auto *) {}));
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame == kFramesAtFirstScale) {
            viewport.move(6.0);
        }
        const QPoint drag = dragOf(frame);
        controller.drag(drag.x(), drag.y());
        visit(frame);
    }
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(0.99 * double(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    hv::test::AppFixture fixture;
    hv::test::awaitTask(hv::MapImageDictionary::init(*fixture.directories()));
    hv::test::FakeClock clock(QDateTime::currentDateTime());
    hv::ProviderContainer container(
        clock, {hv::mapRepositoryProvider.overrideWithValue(std::make_shared<RefusingRepository>())});
    hv::MapImageDictionary::attach(container);

    // The map as it opens: the default centre (no base is stored) at zoom 13, measured to its size.
    MapPainterInformation start;
    start.setDeviceSize(kSize.width(), kSize.height());
    start.forceMove(start.centerLat(), start.centerLon());

    // Every tile of the path, as coded files, then warmed into memory.
    QList<MapTile> pathTiles;
    QSet<QString> distinct;
    double tilesPerFrame = 0.0;
    {
        MapPainterInformation probe = start;
        walk(probe, [&](int) {
            const QList<MapTile> frameTiles = probe.getMapTiles();
            tilesPerFrame += double(frameTiles.size()) / kFrames;
            for (const MapTile &tile : frameTiles) {
                if (!distinct.contains(tile.path())) {
                    distinct.insert(tile.path());
                    pathTiles << tile;
                }
            }
        });
    }
    const QDir cache(hv::MapImageDictionary::baseFolder());
    for (const MapTile &tile : std::as_const(pathTiles)) {
        const QString file = cache.filePath(tile.path());
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(codedPng(tile)) < 0) {
            fail(u"cannot write "_s + file);
        }
    }
    {
        const std::unique_ptr<hv::TileLoadBatch> batch = hv::MapImageDictionary::loadMapTiles(start, pathTiles);
        bool finished = false;
        QObject::connect(batch.get(), &hv::TileLoadBatch::finished, &app, [&finished] { finished = true; });
        while (!finished) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    for (const MapTile &tile : std::as_const(pathTiles)) {
        if (hv::MapImageDictionary::image(tile) == nullptr) {
            fail(u"not in memory after warming: "_s + tile.path());
        }
    }

    hv::MapLayerWidget widget(container);
    auto *tiles = new hv::MapImage(&widget);
    widget.addLayer(std::unique_ptr<hv::MapLayer>(tiles));
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(kSize);
    widget.show();
    QCoreApplication::processEvents();
    MapPainterInformation &viewport = *widget.viewport();
    if (viewport.centerLat() != start.centerLat() || viewport.centerLon() != start.centerLon() ||
        viewport.displayWidth() != start.displayWidth() || viewport.displayHeight() != start.displayHeight()) {
        fail(u"the map did not open where the path starts"_s);
    }

    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> projectMs;
    std::vector<double> baselineMs;
    for (int pass = 0; pass < 2; ++pass) {
        const bool timed = pass == 1;
        viewport = start;
        container.notifier(hv::latLonPinProvider).clear();
        std::vector<Frame> frames;
        hv::MapInputController &controller = widget.inputController();
        for (int frame = 0; frame < kFrames; ++frame) {
            if (frame == kFramesAtFirstScale) {
                viewport.move(6.0);
                container.notifier(hv::latLonPinProvider).clear();
            }
            const QPoint drag = dragOf(frame);
            QElapsedTimer timer;
            timer.start();
            if (controller.drag(drag.x(), drag.y())) {
                container.notifier(hv::latLonPinProvider).clear();
            }
            widget.render(&target);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (timed) {
                projectMs.push_back(ms);
            }
            frames.push_back({viewport.centerLat(), viewport.centerLon(), viewport.scale()});
            // Answers of the view's request come on later turns; they find the tiles in memory.
            QCoreApplication::processEvents();
        }

        for (const Frame &frame : frames) {
            MapPainterInformation picture = start;
            picture.setLocation(frame.lat, frame.lon, frame.scale);
            std::vector<std::pair<QRectF, const QImage *>> blits;
            for (const MapTile &tile : picture.getMapTiles()) {
                if (const QImage *image = hv::MapImageDictionary::image(tile)) {
                    blits.emplace_back(QRectF(tile.offsetX, tile.offsetY, image->width() * tile.displayScale,
                                              image->height() * tile.displayScale),
                                       image);
                }
            }
            QElapsedTimer timer;
            timer.start();
            {
                QPainter painter(&target);
                painter.fillRect(target.rect(), Qt::white);
                for (const auto &[rect, image] : blits) {
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, rect.width() != image->width());
                    painter.drawImage(rect, *image);
                }
            }
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (timed) {
                baselineMs.push_back(ms);
            }
        }
    }

    const double project = median(projectMs);
    const double baseline = median(baselineMs);
    const double project99 = percentile99(projectMs);
    const double baseline99 = percentile99(baselineMs);
    std::printf("bench: %d frames, %.1f tiles per frame, %lld distinct tiles\n", kFrames, tilesPerFrame,
                static_cast<long long>(distinct.size()));
    std::printf("bench: map-frame project=%.3fms baseline=%.3fms ratio=%.2f\n", project, baseline, project / baseline);
    std::printf("bench: map-frame-p99 project=%.3fms baseline=%.3fms ratio=%.2f\n", project99, baseline99,
                project99 / baseline99);
    hv::MapImageDictionary::detach();
    return 0;
}
