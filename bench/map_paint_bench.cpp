// One frame of the map's tile layer while the map is dragged round a circle (scale 4, then 6), against a bare
// QPainter blitting the same in-memory tiles: the price of the widget, its layer list and the tile lookups.
// Every tile of the path lies in the cache folder and in memory before timing; a download ends the run.
//
// Then the same pan with the map page's layers over about 2,000 rendezvous points and 50 cautions in view,
// against the tile blit plus each marker in view blitted as one finished sprite (drawn once by the markers'
// own painter before timing): the price of rebuilding, culling and painting the marker scene. Its 99th
// percentile frame is also set against a frame of a 60 Hz screen, at pixel ratio 1 and again at 2.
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
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>

#include "model/entity/caution.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"
#include "model/local_db/local_read_providers.h"
#include "model/map/map_image_dictionary.h"
#include "model/map/map_input_controller.h"
#include "model/map/map_painter_information.h"
#include "model/repository/map_repository.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/map/airspace/airspace.h"
#include "ui/map/map_image.h"
#include "ui/map/map_layer_widget.h"
#include "ui/map/map_notifier.h"
#include "ui/map/map_page.h"
#include "ui/map/marker/address_map_marker.h"
#include "ui/map/marker/coordinate_map_marker.h"
#include "ui/map/marker/flight_memo_map_marker.h"
#include "ui/map/marker/map_main_markers.h"
#include "ui/map/marker/map_marker_painter.h"
#include "ui/map/marker/mouse_hover_bubble/mouse_hover_bubble.h"

using namespace Qt::StringLiterals;
using hv::MapPainterInformation;
using hv::MapTile;

namespace {

constexpr int kFrames = 500;
constexpr double kScreenFrameMs = 16.0;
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

constexpr int kMarkerColumns = 50;
constexpr int kMarkerRows = 40;
constexpr int kCautions = 50;
constexpr double kMinMarkersInView = 1900;

using Points = QList<std::shared_ptr<hv::RendezvousPoint>>;
using Cautions = QList<std::shared_ptr<hv::Caution>>;

struct Area {
    double south = -90.0;
    double north = 90.0;
    double west = -180.0;
    double east = 180.0;
};

// What every frame of the path shows, so that markers placed in it stay in view throughout.
Area commonArea(const MapPainterInformation &start)
{
    Area area;
    MapPainterInformation probe = start;
    walk(probe, [&](int) {
        area.north = std::min(area.north, probe.calcLatFromOffset(0));
        area.south = std::max(area.south, probe.calcLatFromOffset(probe.displayHeight()));
        area.west = std::max(area.west, probe.calcLonFromOffset(0));
        area.east = std::min(area.east, probe.calcLonFromOffset(probe.displayWidth()));
    });
    return area;
}

// A grid of points over the inner part of the area, with mixed bubble colours and labels of 15 to 25
// characters ("A 1234-12 " and a name of 5 to 15).
Points markerPoints(const Area &area)
{
    const QString filler = u"ヘリポート臨時離着陸場グラウンド"_s;
    Points points;
    for (int row = 0; row < kMarkerRows; ++row) {
        for (int column = 0; column < kMarkerColumns; ++column) {
            const int index = row * kMarkerColumns + column;
            auto point = std::make_shared<hv::RendezvousPoint>();
            point->rendezvousPointId = index + 1;
            point->managementCodeSub = u"A"_s;
            point->gpsNumber = QString::number(1000 + index % 9000);
            point->mapPage = QString::number(10 + index % 90);
            point->rendezvousPointName = filler.left(5 + index % 11);
            point->rendezvousPointStatus = 0;
            point->rendezvousPointBubbleBackgroundColor = QString::number(index % 11);
            point->latitude = area.south + (area.north - area.south) * (0.05 + 0.9 * (row + 0.5) / kMarkerRows);
            point->longitude = area.west + (area.east - area.west) * (0.05 + 0.9 * (column + 0.5) / kMarkerColumns);
            points << point;
        }
    }
    return points;
}

Cautions markerCautions(const Area &area)
{
    Cautions cautions;
    for (int index = 0; index < kCautions; ++index) {
        auto caution = std::make_shared<hv::Caution>();
        caution->cautionId = index + 1;
        caution->cautionName = u"注意%1"_s.arg(index + 1);
        caution->latitude =
            area.south + (area.north - area.south) * (0.1 + 0.8 * ((index * 7) % kCautions) / kCautions);
        caution->longitude = area.west + (area.east - area.west) * (0.1 + 0.8 * index / double(kCautions));
        cautions << caution;
    }
    return cautions;
}

QCoro::Task<Points> readyPoints(Points points)
{
    co_return points;
}

QCoro::Task<Cautions> readyCautions(Cautions cautions)
{
    co_return cautions;
}

QCoro::Task<hv::LocationGroupList> noGroups()
{
    co_return hv::LocationGroupList{};
}

// One frame's tiles as they are blitted, from the cache's images.
std::vector<std::pair<QRectF, const QImage *>> tileBlits(const hv::MapImageDictionary &tiles,
                                                         const MapPainterInformation &start, const Frame &frame)
{
    MapPainterInformation picture = start;
    picture.setLocation(frame.lat, frame.lon, frame.scale);
    std::vector<std::pair<QRectF, const QImage *>> blits;
    for (const MapTile &tile : picture.getMapTiles()) {
        if (const QImage *image = tiles.image(tile)) {
            blits.emplace_back(QRectF(tile.offsetX, tile.offsetY, image->width() * tile.displayScale,
                                      image->height() * tile.displayScale),
                               image);
        }
    }
    return blits;
}

void paintTiles(QPainter &painter, const QImage &target, const std::vector<std::pair<QRectF, const QImage *>> &blits)
{
    painter.fillRect(target.rect(), Qt::white);
    for (const auto &[rect, image] : blits) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, rect.width() != image->width());
        painter.drawImage(rect, *image);
    }
}

// Drags the map round the path twice and returns the render times of the second pass; afterRender runs
// untimed after each of its frames.
template <class AfterRender>
std::vector<double> pan(hv::ProviderContainer &container, hv::MapLayerWidget &widget,
                        const MapPainterInformation &start, QImage &target, std::vector<Frame> &frames,
                        AfterRender afterRender)
{
    MapPainterInformation &viewport = *widget.viewport();
    std::vector<double> times;
    for (int pass = 0; pass < 2; ++pass) {
        const bool timed = pass == 1;
        viewport = start;
        container.notifier(hv::latLonPinProvider).clear();
        frames.clear();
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
            frames.push_back({viewport.centerLat(), viewport.centerLon(), viewport.scale()});
            if (timed) {
                times.push_back(ms);
                afterRender(frame);
            }
            // Answers of the view's request come on later turns; they find the tiles in memory.
            QCoreApplication::processEvents();
        }
    }
    return times;
}

// Shows the widget at the map's size. The viewport outlives a widget, so only the first one opens where the
// map page would; the pan starts every widget from there.
void openAt(hv::MapLayerWidget &widget, const MapPainterInformation &start, bool checkCentre)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(kSize);
    widget.show();
    QCoreApplication::processEvents();
    const MapPainterInformation &viewport = *widget.viewport();
    if ((checkCentre && (viewport.centerLat() != start.centerLat() || viewport.centerLon() != start.centerLon())) ||
        viewport.displayWidth() != start.displayWidth() || viewport.displayHeight() != start.displayHeight()) {
        fail(u"the map did not open where the path starts"_s);
    }
    *widget.viewport() = start;
}

// The map page's layers, bottom to top; returns the marker layer.
hv::MapMainMarkers *addMapPageLayers(hv::ProviderContainer &container, const std::shared_ptr<hv::MapNotifier> &notifier,
                                     hv::MapLayerWidget &widget)
{
    widget.addLayer(std::make_unique<hv::MapImage>(notifier, &widget));
    widget.addLayer(std::make_unique<hv::Airspace>(container, &widget));
    auto layer = std::make_unique<hv::MapMainMarkers>(container, &widget);
    hv::MapMainMarkers *markers = layer.get();
    widget.addLayer(std::move(layer));
    widget.addLayer(std::make_unique<hv::MouseHoverBubble>(container, &widget));
    widget.addLayer(std::make_unique<hv::AddressMapMarker>(container, &widget));
    widget.addLayer(std::make_unique<hv::CoordinateMapMarker>(container, &widget));
    widget.addLayer(std::make_unique<hv::FlightMemoMapMarker>(container, &widget));
    return markers;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    hv::test::AppFixture fixture;
    hv::test::FakeClock clock(QDateTime::currentDateTime());
    // The marker lists are filled before the marker layer first reads them.
    const auto points = std::make_shared<Points>();
    const auto cautions = std::make_shared<Cautions>();
    hv::ProviderContainer container(
        clock, {hv::directoriesProvider.overrideWithValue(
                    std::static_pointer_cast<const hv::Directories>(fixture.directories())),
                hv::mapRepositoryProvider.overrideWithValue(std::make_shared<RefusingRepository>()),
                hv::rendezvousPointProvider.overrideWith([points](hv::Ref) { return readyPoints(*points); }),
                hv::cautionsProvider.overrideWith([cautions](hv::Ref) { return readyCautions(*cautions); }),
                hv::locationGroupProvider.overrideWith([](hv::Ref) { return noGroups(); })});
    hv::MapImageDictionary &tiles = *container.read(hv::mapImageDictionaryProvider);
    const std::shared_ptr<hv::MapNotifier> notifier = container.read(hv::mapNotifierProvider);

    // The map as it opens: the default centre (no base is stored) at zoom 13, measured to its size.
    MapPainterInformation start;
    start.setDeviceSize(kSize.width(), kSize.height());
    start.forceMove(start.centerLat(), start.centerLon());
    const Area area = commonArea(start);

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
    const QDir cache(tiles.baseFolder());
    for (const MapTile &tile : std::as_const(pathTiles)) {
        const QString file = cache.filePath(tile.path());
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(codedPng(tile)) < 0) {
            fail(u"cannot write "_s + file);
        }
    }
    {
        const std::unique_ptr<hv::TileLoadBatch> batch = tiles.loadMapTiles(start, pathTiles);
        bool finished = false;
        QObject::connect(batch.get(), &hv::TileLoadBatch::finished, &app, [&finished] { finished = true; });
        while (!finished) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    for (const MapTile &tile : std::as_const(pathTiles)) {
        if (tiles.image(tile) == nullptr) {
            fail(u"not in memory after warming: "_s + tile.path());
        }
    }

    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);

    // The tile layer alone.
    std::vector<double> projectMs;
    std::vector<double> baselineMs;
    {
        hv::MapLayerWidget widget(container);
        widget.addLayer(std::make_unique<hv::MapImage>(notifier, &widget));
        openAt(widget, start, true);
        std::vector<Frame> frames;
        projectMs = pan(container, widget, start, target, frames, [](int) {});
        for (const Frame &frame : frames) {
            const auto blits = tileBlits(tiles, start, frame);
            QElapsedTimer timer;
            timer.start();
            {
                QPainter painter(&target);
                paintTiles(painter, target, blits);
            }
            baselineMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }

    // The map page's layers with the markers. The signed-in data administrator sees every point.
    *points = markerPoints(area);
    *cautions = markerCautions(area);
    auto administrator = std::make_shared<hv::User>();
    administrator->userId = u"bench"_s;
    administrator->role = u"heli_data_admin"_s;
    container.set(hv::loginUserProvider, administrator);
    std::vector<double> markersProjectMs;
    std::vector<double> markersBaselineMs;
    double markersInView = 0.0;
    {
        hv::MapLayerWidget widget(container);
        hv::MapMainMarkers *markers = addMapPageLayers(container, notifier, widget);
        openAt(widget, start, false);
        // The lists load on later turns.
        for (int turn = 0; turn < 100 && markers->scene().items.empty(); ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (markers->scene().items.empty()) {
            fail(u"the markers did not load"_s);
        }

        // Each marker's sprite is drawn once, when first seen; a frame blits it where the scene put the marker
        // (the layout is the same at both scales: one zoom level).
        struct Placed {
            std::size_t sprite;
            QPointF topLeft;
        };
        std::vector<hv::MapMarkerPainter::Sprite> sprites;
        std::vector<QPointF> spriteAnchors;
        QHash<QPair<int, int>, std::size_t> spriteOf;
        std::vector<std::vector<Placed>> placedByFrame;
        std::vector<Frame> frames;
        hv::MapMarkerPainter &painter = hv::MapMarkerPainter::shared();
        markersProjectMs = pan(container, widget, start, target, frames, [&](int) {
            const hv::MapMainMarkersScene &scene = markers->scene();
            std::vector<Placed> placed;
            placed.reserve(scene.visible.size());
            for (const int index : scene.visible) {
                const hv::MapMarkerItem &item = scene.items.at(std::size_t(index));
                const QPair<int, int> key(int(item.kind), item.source);
                auto found = spriteOf.constFind(key);
                if (found == spriteOf.cend()) {
                    found = spriteOf.insert(key, sprites.size());
                    sprites.push_back(painter.renderSprite(item.marker, item.geometry, 1.0));
                    spriteAnchors.push_back(item.geometry.pinRect.topLeft());
                }
                const std::size_t sprite = *found;
                placed.push_back(
                    {sprite, sprites[sprite].topLeft + (item.geometry.pinRect.topLeft() - spriteAnchors[sprite])});
            }
            markersInView += double(placed.size()) / kFrames;
            placedByFrame.push_back(std::move(placed));
        });
        for (std::size_t frame = 0; frame < frames.size(); ++frame) {
            const auto blits = tileBlits(tiles, start, frames[frame]);
            QElapsedTimer timer;
            timer.start();
            {
                QPainter painter(&target);
                paintTiles(painter, target, blits);
                for (const Placed &placed : placedByFrame[frame]) {
                    painter.drawImage(placed.topLeft, sprites[placed.sprite].image);
                }
            }
            markersBaselineMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }

    // The same pan with the markers at pixel ratio 2, for its slowest frames.
    std::vector<double> markersRatio2Ms;
    {
        hv::MapLayerWidget widget(container);
        addMapPageLayers(container, notifier, widget);
        openAt(widget, start, false);
        QImage target2(kSize * 2, QImage::Format_ARGB32_Premultiplied);
        target2.setDevicePixelRatio(2.0);
        std::vector<Frame> frames;
        markersRatio2Ms = pan(container, widget, start, target2, frames, [](int) {});
    }

    const double project = median(projectMs);
    const double baseline = median(baselineMs);
    const double project99 = percentile99(projectMs);
    const double baseline99 = percentile99(baselineMs);
    const double markersProject = median(markersProjectMs);
    const double markersBaseline = median(markersBaselineMs);
    std::printf("bench: %d frames, %.1f tiles per frame, %lld distinct tiles, %.1f markers in view\n", kFrames,
                tilesPerFrame, static_cast<long long>(distinct.size()), markersInView);
    std::printf("bench: map-frame project=%.3fms baseline=%.3fms ratio=%.2f\n", project, baseline, project / baseline);
    std::printf("bench: map-frame-p99 project=%.3fms baseline=%.3fms ratio=%.2f\n", project99, baseline99,
                project99 / baseline99);
    std::printf("bench: map-frame-markers project=%.3fms baseline=%.3fms ratio=%.2f\n", markersProject, markersBaseline,
                markersProject / markersBaseline);
    const double markers99 = percentile99(markersProjectMs);
    const double markersRatio2_99 = percentile99(markersRatio2Ms);
    std::printf("bench: map-frame-markers-p99 project=%.3fms baseline=%.0fms ratio=%.2f\n", markers99, kScreenFrameMs,
                markers99 / kScreenFrameMs);
    std::printf("bench: map-frame-markers-p99-ratio2 project=%.3fms baseline=%.0fms ratio=%.2f\n", markersRatio2_99,
                kScreenFrameMs, markersRatio2_99 / kScreenFrameMs);
    if (markersInView < kMinMarkersInView) {
        std::fprintf(stderr, "bench: only %.1f markers in view\n", markersInView);
        return 1;
    }
    return 0;
}
