/*
 * Turns the loaded record lists into compact arrays for the marker layer and writes the provider
 * state that a tap changes. The read functions watch a list provider, pass its value through
 * loadedList and hand back a shared array, or null when there is no usable list. An empty list
 * still gives an array, so null and empty stay distinct. The tap methods share no data with that
 * path: they only read and set providers through the Ref they hold.
 */
#include "ui/map/marker/map_main_markers_notifier.h"

#include <utility>

#include "common/constant/rendezvous_point_bubble_background_color.h"
#include "common/constant/rendezvous_point_status.h"
#include "model/local_db/local_read_providers.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"
#include "ui/map/map_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The list while it has one and no error: failed or not yet loaded gives none.
template <class T>
std::optional<QList<T>> loadedList(const AsyncValue<QList<T>> &value)
{
    // An error wins even when a value is held beside it.
    if (value.hasError() || !value.hasValue()) {
        return std::nullopt;
    }
    return *value.value();
}

} // namespace

QString rendezvousPointMarkerLabel(const RendezvousPoint &point)
{
    // The separators stay when parts are missing: "A1", "12", "34" and "North" give "A1 12-34
    // North", while a point with none of them gives " - ".
    return point.managementCodeSub.value_or(QString()) + u' ' + point.gpsNumber.value_or(QString()) + u'-' +
           point.mapPage.value_or(QString()) + u' ' + point.rendezvousPointName.value_or(QString());
}

std::shared_ptr<const RendezvousPointMarkerSources>
makeRendezvousPointMarkerSources(const QList<std::shared_ptr<RendezvousPoint>> &points)
{
    // A new array for each call: MapMainMarkersInput compares these by pointer, so a new load
    // counts as a change even with equal contents.
    auto sources = std::make_shared<RendezvousPointMarkerSources>();
    sources->reserve(static_cast<std::size_t>(points.size()));
    for (const std::shared_ptr<RendezvousPoint> &point : points) {
        if (!point) {
            // Skipped entries leave no gap, so a marker's source index counts in this array and
            // not in the list passed in.
            continue;
        }
        RendezvousPointMarkerSource &source = sources->emplace_back();
        source.point = point;
        source.id = point->rendezvousPointId;
        // Both parts are needed. The zeros filled in below are placeholders that inWindow rejects
        // by this flag.
        source.hasPosition = point->latitude.has_value() && point->longitude.has_value();
        source.latitude = point->latitude.value_or(0);
        source.longitude = point->longitude.value_or(0);
        source.suspended = point->rendezvousPointStatus == code(RendezvousPointStatus::suspend);
        source.locationName = point->locationName;
        source.label = rendezvousPointMarkerLabel(*point);
        // fromRgba keeps the alpha of the colour, which the QColor constructor taking a QRgb would
        // ignore.
        source.bubbleColor = QColor::fromRgba(
            color(rendezvousPointBubbleBackgroundColorFrom(point->rendezvousPointBubbleBackgroundColor)));
    }
    return sources;
}

std::shared_ptr<const CautionMarkerSources> makeCautionMarkerSources(const QList<std::shared_ptr<Caution>> &cautions)
{
    auto sources = std::make_shared<CautionMarkerSources>();
    sources->reserve(static_cast<std::size_t>(cautions.size()));
    for (const std::shared_ptr<Caution> &caution : cautions) {
        if (!caution) {
            continue;
        }
        sources->push_back({caution, caution->latitude.value_or(kCautionSubstituteLatitude),
                            caution->longitude.value_or(kCautionSubstituteLongitude),
                            caution->cautionName.value_or(QString())});
    }
    return sources;
}

namespace map_marker_detail {

std::shared_ptr<const RendezvousPointMarkerSources> readRendezvousPointSources(Ref ref)
{
    const auto points = loadedList(ref.watch(rendezvousPointProvider));
    return points ? makeRendezvousPointMarkerSources(*points) : nullptr;
}

std::shared_ptr<const CautionMarkerSources> readCautionSources(Ref ref)
{
    const auto cautions = loadedList(ref.watch(cautionsProvider));
    return cautions ? makeCautionMarkerSources(*cautions) : nullptr;
}

std::shared_ptr<const LocationGroupList> readLocationGroups(Ref ref)
{
    const auto groups = loadedList(ref.watch(locationGroupProvider));
    return groups ? std::make_shared<const LocationGroupList>(*groups) : nullptr;
}

std::shared_ptr<MapMainMarkersNotifier> makeMapMainMarkersNotifier(Ref ref)
{
    return std::make_shared<MapMainMarkersNotifier>(std::move(ref));
}

} // namespace map_marker_detail

MapMainMarkersNotifier::MapMainMarkersNotifier(Ref ref) : _ref(std::move(ref)) {}

MapMainMarkersNotifier::~MapMainMarkersNotifier() = default;

void MapMainMarkersNotifier::tapRendezvousPoint(std::optional<qint64> id)
{
    // With 7 searched, a tap on 7 keeps the mark and a tap on 9 clears it. An empty id differs
    // from 7 too, so it clears both the mark and the selection.
    if (id != _ref.read(searchedRendezvousPointIdProvider)) {
        _ref.set(searchedRendezvousPointIdProvider, std::optional<qint64>{});
    }
    if (id != _ref.read(selectedRendezvousPointIdProvider)) {
        _ref.set(selectedRendezvousPointIdProvider, id);
    }
    // Reset even when the same point is tapped again.
    _ref.set(isRPCheckedFilesExistsProvider, false);
    _ref.set(isRPCheckedImagesExistsProvider, false);
}

void MapMainMarkersNotifier::tapCaution()
{
    _ref.set(isCautionCheckedFilesExistsProvider, false);
    _ref.set(isCautionCheckedImagesExistsProvider, false);
    // The searched id is left alone, so a searched point keeps its selected look after a caution
    // is tapped.
    _ref.set(selectedRendezvousPointIdProvider, std::optional<qint64>{});
}

void MapMainMarkersNotifier::detailGaveWay()
{
    // Nothing tells which detail was open, so both flags go down.
    _ref.set(isShowDetailRendezvousPointPageProvider, false);
    _ref.set(isShowDetailCautionProvider, false);
}

} // namespace hv
