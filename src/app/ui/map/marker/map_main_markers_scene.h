#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include "ui/map/marker/map_main_markers_notifier.h"
#include "ui/map/marker/map_marker.h"

namespace hv {

class MapPainterInformation;
struct User;

// The bases whose rendezvous points a user may see on the map, matched by base name.
struct RendezvousPointBaseFilter final {
    QSet<QString> names{};
    // A base of the group without a name admits the points without one.
    bool unnamed = false;

    [[nodiscard]] bool allows(const std::optional<QString> &locationName) const
    {
        return locationName ? names.contains(*locationName) : unnamed;
    }
    friend bool operator==(const RendezvousPointBaseFilter &, const RendezvousPointBaseFilter &) = default;
};

// The display-group filter of a general or cs user while "related bases only" is on, else none. The user's
// attribute is read as it is now (it is completed in place). Its bases are those of the first group named as
// the user's display group; with no groups loaded (null), no attribute, no display group, no group of that
// name or one without bases, no point passes.
[[nodiscard]] std::optional<RendezvousPointBaseFilter> rendezvousPointBaseFilter(const User *user, bool relatedBaseOnly,
                                                                                 const LocationGroupList *groups);

// What the marker layer draws from.
struct MapMainMarkersInput final {
    // Null while the list is not loaded.
    std::shared_ptr<const RendezvousPointMarkerSources> rendezvousPoints{};
    std::shared_ptr<const CautionMarkerSources> cautions{};
    bool showCautions = true;
    bool validOnly = true;
    bool showBubbles = true;
    std::optional<qint64> searchedId{};
    std::optional<qint64> selectedId{};
    std::optional<RendezvousPointBaseFilter> baseFilter{};

    friend bool operator==(const MapMainMarkersInput &, const MapMainMarkersInput &) = default;
};

// One marker of the layer: a rendezvous point or a caution, by its index in its list.
struct MapMarkerItem final {
    enum class Kind { rendezvousPoint, caution };

    Kind kind = Kind::rendezvousPoint;
    int source = 0;
    // Without tap action: the layer runs the tap of the kind.
    MapMarker marker{};
    MapMarkerGeometry geometry{};
};

// The markers of one viewport, bottom to top, and those whose paint reaches the map area.
struct MapMainMarkersScene final {
    std::vector<MapMarkerItem> items{};
    // Indices into items, bottom to top.
    std::vector<int> visible{};

    // The topmost visible item hit at the position.
    [[nodiscard]] const MapMarkerItem *itemAt(QPointF position) const;
};

// Below zoom level 12 nothing; from 12 the rendezvous points (dots at exactly 12); from 13, when shown, the
// cautions below them. A point needs a position strictly within 0.2° of latitude and 0.3° of longitude of the
// centre, a status other than suspended while validOnly, and a base the filter allows; the searched point is
// drawn last. Cautions are all drawn.
[[nodiscard]] MapMainMarkersScene buildMapMainMarkersScene(const MapMainMarkersInput &input,
                                                           const MapPainterInformation &viewport,
                                                           const MapMarkerTextMeasure &measure);

// Moves `scene`, built from `input` for the viewport `from`, to the viewport `to` when `to` only pans `from`
// (the same zoom level, scale and size) and the same rendezvous points lie within the window round its centre:
// the scene built for `to` is then `scene` moved. False, and `scene` untouched, otherwise.
[[nodiscard]] bool panMapMainMarkersScene(MapMainMarkersScene &scene, const MapMainMarkersInput &input,
                                          const MapPainterInformation &from, const MapPainterInformation &to);

} // namespace hv
