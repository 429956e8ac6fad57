#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "common/constant/user_role.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "ui/map/lat_lon_pin_notifier.h"
#include "ui/map/map_notifier.h"
#include "ui/map/marker/lat_lon_map_marker.h"

namespace hv {

class MapCautionToast;
class MapFloatMenu;
class MapLayerWidget;
class StackMenuBar;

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

namespace map_page {
// The role read from the preferences after the map's first frame; another screen has a provider of the
// same name.
inline constexpr StateProvider<UserRole> userRoleProvider{[](Ref) { return UserRole::general; }};
} // namespace map_page

// True while the zoom slider's thumb is dragged.
inline constexpr StateProvider<bool> _isUsingScaleBarProvider{[](Ref) { return false; }, ProviderLifetime::autoDispose};

// The main map screen: the map with its layers and controls as the background of the side panel. A right
// click or long press drops a pin with the point's coordinates; cs users place cautions through the float
// menu. After its first frame it ends the session when the local database has never been filled, since
// nothing could be shown offline.
class MapPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapPage)

public:
    explicit MapPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapPage() override;

    // Centres the map on the point; with forceZoomLevel it lands on that zoom level. Empties the pins.
    void forceMove(double latitude, double longitude, std::optional<int> forceZoomLevel = std::nullopt);
    [[nodiscard]] MapLayerWidget *map() const { return _map; }
    [[nodiscard]] StackMenuBar *body() const { return _body; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void checkLocalDb();
    // Drops the latitude/longitude pin at `position`, replacing any other.
    void showLatLonPin(QPointF position);
    void copyLatLon(const QString &text);
    // A tap on the map while a caution position is selected opens the caution form for that point.
    void onMapTapped(QPointF position);
    QCoro::Task<> showAddCautionPage(std::shared_ptr<const Caution> caution);
    void updatePlacing();

    ProviderContainer &_container;
    std::shared_ptr<MapNotifier> _notifier;
    // The map with the controls over it (their parent), the background of the side panel's bar.
    QWidget *_mapArea;
    MapLayerWidget *_map;
    StackMenuBar *_body;
    MapFloatMenu *_floatMenu;
    MapCautionToast *_toast;
    std::vector<ProviderSubscription> _placing;
    bool _checked = false;
    ProviderSubscription _firstFrame;
};

} // namespace hv
