#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "common/constant/user_role.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "ui/map/marker/lat_lon_map_marker.h"

namespace hv {

class MapLayerWidget;
class StackMenuBar;

// The latitude/longitude pins of the map page (none or one). Every viewport change stores a new empty list,
// and every store notifies, also an empty list over an empty list: listeners rebuild the map's layers from
// it, and the pins of the searches read the viewport without watching it.
class LatLonPinNotifier final : public Notifier<QList<LatLonMapMarker>>
{
public:
    LatLonPinNotifier() : Notifier({}) {}

    void set(QList<LatLonMapMarker> pins) { setState(std::move(pins)); }
    void clear() { setState({}); }

protected:
    bool updateShouldNotify(const QList<LatLonMapMarker> &, const QList<LatLonMapMarker> &) const override
    {
        return true;
    }
};

inline constexpr NotifierProvider<LatLonPinNotifier> latLonPinProvider{ProviderLifetime::autoDispose};
// True until the page has measured its map area for the first time.
inline constexpr StateProvider<bool> _isFirstBuildProvider{[](Ref) { return true; }, ProviderLifetime::autoDispose};
// What the markers show; the display settings write them. Each opening of the map starts with all on.
inline constexpr StateProvider<bool> isShowCautionMarkerProvider{[](Ref) { return true; },
                                                                 ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> isShowValidRpOnlyMarkerProvider{[](Ref) { return true; },
                                                                     ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> isShowRpRelatedBaseOnlyMarkerProvider{[](Ref) { return true; },
                                                                           ProviderLifetime::autoDispose};
inline constexpr StateProvider<bool> isShowSpeechBubbleOfPinProvider{[](Ref) { return true; },
                                                                     ProviderLifetime::autoDispose};
// The rendezvous point chosen in the side panel's search, drawn last and larger.
inline constexpr StateProvider<std::optional<qint64>> searchedRendezvousPointIdProvider{
    [](Ref) { return std::optional<qint64>{}; }, ProviderLifetime::autoDispose};
// The caution-placing state: "none", "selecting" or "adding".
inline constexpr StateProvider<QString> selectCautionMarkerStateProvider{[](Ref) { return QStringLiteral("none"); },
                                                                         ProviderLifetime::autoDispose};

namespace map_page {
// The role read from the preferences after the map's first frame; another screen has a provider of the
// same name.
inline constexpr StateProvider<UserRole> userRoleProvider{[](Ref) { return UserRole::general; }};
} // namespace map_page

// True while the zoom slider's thumb is dragged.
inline constexpr StateProvider<bool> _isUsingScaleBarProvider{[](Ref) { return false; }, ProviderLifetime::autoDispose};

// The main map screen. For now an empty page; after its first frame it ends the session when the local
// database has never been filled, since nothing could be shown offline.
class MapPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapPage)

public:
    explicit MapPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapPage() override;

    // Centres the map on the point; with forceZoomLevel it lands on that zoom level. Empties the pins.
    void forceMove(double latitude, double longitude, std::optional<int> forceZoomLevel = std::nullopt);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void checkLocalDb();

    ProviderContainer &_container;
    // The map with the controls over it (their parent), the background of the side panel's bar.
    QWidget *_mapArea;
    MapLayerWidget *_map;
    StackMenuBar *_body;
    ProviderSubscription _placing;
    bool _checked = false;
    ProviderSubscription _firstFrame;
};

} // namespace hv
