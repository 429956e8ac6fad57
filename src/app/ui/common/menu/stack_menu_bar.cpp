#include "ui/common/menu/stack_menu_bar.h"

#include <QApplication>
#include <QMetaObject>
#include <QResizeEvent>

#include "ui/common/menu/map_extended_menu.h"
#include "ui/common/menu/map_menu.h"
#include "ui/common/menu/side_panel_frame.h"
#include "ui/common/menu/stack_menu_search_panel.h"
#include "ui/flight_memo/flight_memo_home.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kPanelMargin = 24;

} // namespace

StackMenuBar::StackMenuBar(ProviderContainer &container, QWidget *mapLayer,
                           RendezvousPointResultTap onTapRendezvousPointResult, std::function<void()> onTapResetButton,
                           std::function<void()> onTapSyncData, QWidget *parent)
    : QWidget(parent), _container(container), _mapLayer(mapLayer),
      _onTapRendezvousPointResult(std::move(onTapRendezvousPointResult)),
      _onTapResetButton(std::move(onTapResetButton)), _onTapSyncData(std::move(onTapSyncData))
{
    setObjectName(u"stackMenuBar"_s);
    _mapLayer->setParent(this);
    _mapLayer->lower();
    _state = container.listen(menuStateProvider,
                              [this](StackMenuState prev, StackMenuState next) { onStateChanged(prev, next); });
    rebuild();
}

StackMenuBar::~StackMenuBar() = default;

QWidget *StackMenuBar::panel() const
{
    return _panel;
}

void StackMenuBar::setSelectingCautionPoint(bool selecting)
{
    if (selecting == _selecting) {
        return;
    }
    _selecting = selecting;
    rebuild();
}

void StackMenuBar::onStateChanged(StackMenuState prev, StackMenuState next)
{
    // Between the search layouts only the results column comes and goes.
    if (_panel && _results && isSearching(prev) && isSearching(next)) {
        _results->setVisible(next == StackMenuState::menuNotExtendeWithRpSearchResult);
        placePanel();
        clearFlightMemoPinLater();
        return;
    }
    rebuild();
}

void StackMenuBar::rebuild()
{
    if (_panel) {
        // The tapped rail entry holds the focus. Hidden with it, it would pass the focus on as a Tab press does,
        // and the next button would show the keyboard's focus shade after a mere click.
        if (QWidget *focused = QApplication::focusWidget(); focused && _panel->isAncestorOf(focused)) {
            focused->clearFocus();
        }
        // A tap inside it may have led here: it goes once that tap is over.
        _panel->hide();
        _panel->deleteLater();
        _panel = nullptr;
        _results = nullptr;
    }
    if (_selecting) {
        return;
    }
    const StackMenuState state = _container.read(menuStateProvider);
    _panel = new SidePanelFrame(this);
    if (state == StackMenuState::menuExtended) {
        _panel->addColumn(new MapExtendedMenu(_container, _onTapSyncData));
    } else {
        _panel->addColumn(new MapMenu(_container));
    }
    if (isSearching(state)) {
        _panel->addColumn(new StackMenuSearchPanel(_container, _onTapResetButton));
        _results = rpSearchResult(_container, _onTapRendezvousPointResult);
        _panel->addColumn(_results);
        _results->setVisible(state == StackMenuState::menuNotExtendeWithRpSearchResult);
    } else if (state == StackMenuState::menuNotExtendedWithFlightMemo) {
        auto *memos = new FlightMemoHome(_container);
        // Its slot widens and narrows it.
        connect(memos, &FlightMemoHome::widthChanged, this, &StackMenuBar::placePanel);
        _panel->addColumn(memos);
    }
    placePanel();
    _panel->show();
    if (state != StackMenuState::menuNotExtendedWithFlightMemo) {
        clearFlightMemoPinLater();
    }
}

void StackMenuBar::placePanel()
{
    if (_panel) {
        _panel->setGeometry(kPanelMargin, kPanelMargin, _panel->columnsWidth(), height() - 2 * kPanelMargin);
    }
}

void StackMenuBar::clearFlightMemoPinLater()
{
    // After this turn, and only if the flight memo panel has not opened meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_container.read(menuStateProvider) != StackMenuState::menuNotExtendedWithFlightMemo) {
                clearFlightMemoLatLon(_container);
            }
        },
        Qt::QueuedConnection);
}

void StackMenuBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _mapLayer->setGeometry(rect());
    placePanel();
}

} // namespace hv
