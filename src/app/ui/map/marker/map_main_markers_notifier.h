#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QList>
#include <QString>

#include "model/entity/caution.h"
#include "model/entity/location_group.h"
#include "model/entity/rendezvous_point.h"
#include "state/provider.h"

namespace hv {

// A caution without a position is drawn at this substitute point, each missing part on its own.
inline constexpr double kCautionSubstituteLatitude = 35.361111;
inline constexpr double kCautionSubstituteLongitude = 138.727222;

// One rendezvous point as its marker needs it, made once per load of the list, so that the markers rebuilt
// on every viewport change read a compact array instead of the records.
struct RendezvousPointMarkerSource final {
    // Handed to the detail on a tap.
    std::shared_ptr<RendezvousPoint> point{};
    std::optional<qint64> id{};
    bool hasPosition = false;
    double latitude = 0;
    double longitude = 0;
    // Status code 1.
    bool suspended = false;
    std::optional<QString> locationName{};
    QString label{};
    QColor bubbleColor{};
};

// One caution as its marker needs it.
struct CautionMarkerSource final {
    std::shared_ptr<Caution> caution{};
    double latitude = 0;
    double longitude = 0;
    QString text{};
};

using RendezvousPointMarkerSources = std::vector<RendezvousPointMarkerSource>;
using CautionMarkerSources = std::vector<CautionMarkerSource>;
using LocationGroupList = QList<std::shared_ptr<LocationGroup>>;

// managementCodeSub, " ", gpsNumber, "-", mapPage, " ", rendezvousPointName, each missing part empty.
[[nodiscard]] QString rendezvousPointMarkerLabel(const RendezvousPoint &point);
[[nodiscard]] std::shared_ptr<const RendezvousPointMarkerSources>
makeRendezvousPointMarkerSources(const QList<std::shared_ptr<RendezvousPoint>> &points);
[[nodiscard]] std::shared_ptr<const CautionMarkerSources>
makeCautionMarkerSources(const QList<std::shared_ptr<Caution>> &cautions);

namespace map_marker_detail {
std::shared_ptr<const RendezvousPointMarkerSources> readRendezvousPointSources(Ref ref);
std::shared_ptr<const CautionMarkerSources> readCautionSources(Ref ref);
std::shared_ptr<const LocationGroupList> readLocationGroups(Ref ref);
} // namespace map_marker_detail

// The stored rendezvous points, cautions and location groups for the markers: null while a list has not
// loaded or failed to load; a reload keeps the list it had until the new one is read. Disposed with the
// map's markers.
inline constexpr Provider<std::shared_ptr<const RendezvousPointMarkerSources>> rendezvousPointMarkerSourcesProvider{
    &map_marker_detail::readRendezvousPointSources, ProviderLifetime::autoDispose};
inline constexpr Provider<std::shared_ptr<const CautionMarkerSources>> cautionMarkerSourcesProvider{
    &map_marker_detail::readCautionSources, ProviderLifetime::autoDispose};
inline constexpr Provider<std::shared_ptr<const LocationGroupList>> markerLocationGroupsProvider{
    &map_marker_detail::readLocationGroups, ProviderLifetime::autoDispose};

// What a tap on a marker writes before its detail opens, and what a detail giving way to another lowers. One
// gesture writes several providers here, so the marker layer and the detail opener only call these.
class MapMainMarkersNotifier final
{
public:
    explicit MapMainMarkersNotifier(Ref ref);
    Q_DISABLE_COPY_MOVE(MapMainMarkersNotifier)
    ~MapMainMarkersNotifier();

    // A rendezvous point's pin, bubble or dot: another point than the searched one takes the search mark
    // away; the point becomes the selection; its detail checks its files and photos afresh.
    void tapRendezvousPoint(std::optional<qint64> id);
    // A caution's marker: no point stays selected; the caution detail checks its files and photos afresh.
    void tapCaution();
    // A detail open over the map was closed to make room for another, without its own buttons: neither detail
    // counts as shown until the new one says so, or the map's controls would stay hidden once it closes.
    void detailGaveWay();

private:
    Ref _ref;
};

namespace map_marker_detail {
[[nodiscard]] std::shared_ptr<MapMainMarkersNotifier> makeMapMainMarkersNotifier(Ref ref);
} // namespace map_marker_detail

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<MapMainMarkersNotifier>> mapMainMarkersNotifierProvider{
    &map_marker_detail::makeMapMainMarkersNotifier};

} // namespace hv
