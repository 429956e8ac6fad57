#pragma once

#include <QWidget>

#include "state/provider.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/common/provider/detail_rendezvous_point_provider.h"

namespace hv {

class MapVisibilitySwitch;

// Whether the map draws the aerodromes' control and information zones. Every new map page starts with them
// shown.
inline constexpr StateProvider<bool> shouldShowAirspaceProvider{[](Ref) { return true; },
                                                                ProviderLifetime::autoDispose};

// Whether the display settings panel is unfolded; each new map page starts folded.
inline constexpr StateProvider<bool> _shouldExtendSettingProvider{[](Ref) { return false; },
                                                                  ProviderLifetime::autoDispose};

// True while a detail is open over the map: the map hides its panel and float menu then.
inline constexpr Provider<bool> isOpeningMainPageDialogProvider{
    [](Ref ref) {
        const bool caution = ref.watch(isShowDetailCautionProvider);
        const bool rendezvousPoint = ref.watch(isShowDetailRendezvousPointPageProvider);
        return caution || rendezvousPoint;
    },
    ProviderLifetime::autoDispose};

// The display settings panel in the map's top right corner. Folded it is a button "表示設定"; unfolded, a
// column of switches for what the map shows. It is hidden, never destroyed, while a caution is being placed
// or a detail is open, so it comes back as it was. It places itself 24 px from its parent's top and right
// edges and holds the flags it writes while it lives.
class MapDisplaySetting final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapDisplaySetting)

public:
    explicit MapDisplaySetting(ProviderContainer &container, QWidget *parent);
    ~MapDisplaySetting() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class Header;

    void showExtended(bool extended);
    void updateVisibility();
    void updateRoleRows();
    void place();

    ProviderContainer &_container;
    Header *_header;
    QWidget *_rows;
    MapVisibilitySwitch *_relatedBaseOnly;
    bool _pressedOnHeader = false;
    ProviderSubscription _extended;
    ProviderSubscription _placingState;
    ProviderSubscription _openingDialog;
    ProviderSubscription _role;
};

} // namespace hv
