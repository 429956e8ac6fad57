#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "state/provider_element.h"
#include "ui/common/menu/rp_search/rp_search_result.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"

namespace hv {

class ProviderContainer;
class SidePanelFrame;

// The map page's body: the map layer filling it and, over its left edge, the side panel of the panel
// state (24 px from the left, top and bottom; the map keeps the input beside it). The panel is the rail,
// the extended menu, the rail with the search panel (and the results column) or the rail with the flight
// memo panel. While a caution is being placed there is no panel at all; it comes back in the state it had.
// The callbacks go to the results column, the search form and the extended menu.
class StackMenuBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackMenuBar)

public:
    StackMenuBar(ProviderContainer &container, QWidget *mapLayer, RendezvousPointResultTap onTapRendezvousPointResult,
                 std::function<void()> onTapResetButton, std::function<void()> onTapSyncData,
                 QWidget *parent = nullptr);
    ~StackMenuBar() override;

    [[nodiscard]] QWidget *mapLayer() const { return _mapLayer; }
    [[nodiscard]] bool isSelectingCautionPoint() const { return _selecting; }
    void setSelectingCautionPoint(bool selecting);
    // The side panel shown, or nullptr while a caution is being placed.
    [[nodiscard]] QWidget *panel() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onStateChanged(StackMenuState prev, StackMenuState next);
    void rebuild();
    void placePanel();
    void clearFlightMemoPinLater();

    ProviderContainer &_container;
    QWidget *_mapLayer;
    RendezvousPointResultTap _onTapRendezvousPointResult;
    std::function<void()> _onTapResetButton;
    std::function<void()> _onTapSyncData;
    ProviderSubscription _state;
    bool _selecting = false;
    QPointer<SidePanelFrame> _panel;
    // The results column of the search layouts.
    QPointer<QWidget> _results;
};

} // namespace hv
