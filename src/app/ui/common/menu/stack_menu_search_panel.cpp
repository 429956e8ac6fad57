/*
 * Shows the three search tabs and builds the content of the open one afresh at each change of tab.
 * A tap does not switch the content itself: it goes to the notifier, which stores the tab, and the
 * subscription then calls showTab. A tab set from elsewhere therefore takes the same path.
 */
#include "ui/common/menu/stack_menu_search_panel.h"

#include <utility>

#include <QVBoxLayout>

#include "ui/common/menu/rp_search/rp_search_condition.h"
#include "ui/common/menu/search_address/search_address_view.h"
#include "ui/common/menu/search_coordinate/search_coordinate_view.h"
#include "ui/common/sliding_segmented_control.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kStackMenuSearchPanelPadding = 16;

QStringList tabLabels()
{
    QStringList labels;
    // Labels follow the table's order, so segment 0 is rp, 1 address and 2 coordinate; the tap
    // handler and showTab rely on this.
    for (const auto &entry : enumTable(SegmentMenuState{})) {
        labels << entry.label.toString();
    }
    return labels;
}

} // namespace

StackMenuSearchPanel::StackMenuSearchPanel(ProviderContainer &container, std::function<void()> onTapResetButton,
                                           QWidget *parent)
    : QWidget(parent), _container(container), _onTapResetButton(std::move(onTapResetButton)),
      _tabs(new SlidingSegmentedControl(tabLabels()))
{
    setObjectName(u"searchPanel"_s);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kStackMenuSearchPanelPadding, kStackMenuSearchPanelPadding, kStackMenuSearchPanelPadding,
                               kStackMenuSearchPanelPadding);
    column->setSpacing(kStackMenuSearchPanelPadding);
    _tabs->setObjectName(u"searchTabs"_s);
    // These names are matched by position and must keep the order of the table.
    _tabs->setSegmentNames({u"rpSearchTab"_s, u"addressSearchTab"_s, u"coordinateSearchTab"_s});
    column->addWidget(_tabs);
    connect(_tabs, &SlidingSegmentedControl::segmentTapped, this, [this](int index) {
        _container.notifier(menuStateProvider).selectTab(enumTable(SegmentMenuState{}).at(index).value);
    });

    // Subscribing before reading keeps the auto-disposed tab alive, so the value read is the one
    // being watched.
    _tab = container.listen(_segmentStateProvider, [this](SegmentMenuState, SegmentMenuState tab) { showTab(tab); });
    showTab(container.read(_segmentStateProvider));
}

StackMenuSearchPanel::~StackMenuSearchPanel() = default;

void StackMenuSearchPanel::showTab(SegmentMenuState tab)
{
    _tabs->setCurrentIndex(int(tab));
    if (_content) {
        // The old content stays in the layout until the event loop deletes it; hidden, it takes no
        // room from the new content.
        _content->hide();
        _content->deleteLater();
    }
    switch (tab) {
    case SegmentMenuState::rp:
        _content = rpSearchCondition(_container, _onTapResetButton);
        break;
    case SegmentMenuState::address:
        _content = new SearchAddressView(_container);
        break;
    case SegmentMenuState::coordinate:
        _content = new SearchCoordinateView(_container);
        break;
    }
    // With stretch 1 the content gets the height left below the tabs.
    static_cast<QVBoxLayout *>(layout())->addWidget(_content, 1);
    _content->show();
}

} // namespace hv
