/*
 * Lays out the panel as a fixed column with the tabs and the current tab's page, and a slot to its
 * right. Taps go to the panel notifier, and the widgets follow the providers it sets: the menu
 * state picks the page in showTab(), the visible sub page picks the slot in showSlot(). Pages are
 * replaced, not reused, so what a page object holds ends with it. Each slot change also sets the
 * panel's width and announces it.
 */
#include "ui/flight_memo/flight_memo_home.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "state/provider_container.h"
#include "ui/common/sliding_segmented_control.h"
#include "ui/flight_memo/destination_search_page.h"
#include "ui/flight_memo/flight_memo_edit_page.h"
#include "ui/flight_memo/flight_memo_list_page.h"
#include "ui/flight_memo/flight_memo_parts.h"
#include "ui/flight_memo/flight_memo_view_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kFlightMemoHomeColumnWidth = 396;

} // namespace

FlightMemoHome::FlightMemoHome(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _tabs(new SlidingSegmentedControl({u"運航情報"_s, u"運航一覧"_s})),
      _column(new QVBoxLayout), _row(new QHBoxLayout(this))
{
    setObjectName(u"FlightMemoHome"_s);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    // The column has its own fixed width, so it keeps its size when the slot widens the panel.
    auto *column = new QWidget;
    column->setFixedWidth(kFlightMemoHomeColumnWidth);
    column->setLayout(_column);
    _column->setContentsMargins(0, 16, 0, 0);
    _tabs->setObjectName(u"FlightMemoTabs"_s);
    _column->addWidget(_tabs, 0, Qt::AlignHCenter);
    _row->addWidget(column);
    setFixedWidth(kFlightMemoHomeColumnWidth);

    connect(_tabs, &SlidingSegmentedControl::segmentTapped, this, [this](int index) {
        const FlightMemoMenu menu = index == 0 ? FlightMemoMenu::today : FlightMemoMenu::history;
        // A tap on the current tab is ignored; changeTab() would end edit mode and the pick and
        // cancel the memo's changes.
        if (menu != _container.read(_flightMemoMenuStateProvider)) {
            _container.read(flightMemoPanelNotifierProvider)->changeTab(menu);
        }
    });
    _listening.push_back(_container.listen(_flightMemoMenuStateProvider,
                                           [this](FlightMemoMenu, FlightMemoMenu menu) { showTab(menu); }));
    _listening.push_back(_container.listen(
        visibleWidgetProvider, [this](const FlightMemoSubPage &, const FlightMemoSubPage &page) { showSlot(page); }));
    // Held with the panel: a pick lives as long as it, and so do the panel's actions, which end a pick when the
    // entries change under it.
    _listening.push_back(_container.listen(editingDestinationIndexProvider,
                                           [](const std::optional<qsizetype> &, const std::optional<qsizetype> &) {}));
    _listening.push_back(
        _container.listen(flightMemoPanelNotifierProvider, [](const std::shared_ptr<FlightMemoPanelNotifier> &,
                                                              const std::shared_ptr<FlightMemoPanelNotifier> &) {}));
    // The first page and slot come from the values as they stand, by the same path as later
    // changes.
    showTab(_container.read(_flightMemoMenuStateProvider));
    showSlot(_container.read(visibleWidgetProvider));
}

FlightMemoHome::~FlightMemoHome() = default;

void FlightMemoHome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), flight_memo_parts::kPanelBackground);
}

void FlightMemoHome::showTab(FlightMemoMenu menu)
{
    // Set from the provider as well as by taps, so the control also follows a menu change made
    // elsewhere.
    _tabs->setCurrentIndex(menu == FlightMemoMenu::today ? 0 : 1);
    if (_tab) {
        // Today's page takes its edit mode with it.
        _tab->hide();
        _tab->deleteLater();
    }
    if (menu == FlightMemoMenu::today) {
        _tab = new FlightMemoEditPage(_container);
    } else {
        _tab = new FlightMemoListPage(_container);
    }
    // The old page may still be in the layout until its deferred delete, but a hidden widget takes
    // no room there.
    _column->addWidget(_tab, 1);
}

void FlightMemoHome::showSlot(const FlightMemoSubPage &page)
{
    if (_slot) {
        _slot->hide();
        _slot->deleteLater();
        // Needed because not every case below makes a page: with the old pointer left, the width
        // would be computed from, and the next call would touch, a widget about to be deleted.
        _slot = nullptr;
    }
    switch (page.kind) {
    case FlightMemoSubPage::Kind::none:
        break;
    case FlightMemoSubPage::Kind::destinationSearch:
        _slot = destinationSearchPage(_container);
        break;
    case FlightMemoSubPage::Kind::destinationResults:
        _slot = destinationSearchResultPage(_container);
        break;
    case FlightMemoSubPage::Kind::memoView:
        // Without a memo to show, the slot stays empty and the panel keeps the width of the
        // column.
        if (page.memo) {
            _slot = new FlightMemoViewPage(_container, *page.memo);
        }
        break;
    }
    int width = kFlightMemoHomeColumnWidth;
    if (_slot) {
        _row->addWidget(_slot);
        // The slot's minimum width is what it adds: a page with a minimum of 300 makes the panel
        // 696 wide.
        width += _slot->minimumWidth();
    }
    // The width is set before the signal, so a receiver that reads it gets the new one.
    setFixedWidth(width);
    emit widthChanged();
}

} // namespace hv
