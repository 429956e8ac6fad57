/*
 * Builds the two pages of a destination pick: the search form and its results. On the search page
 * a tab tap only writes the menu provider; the listener on that provider then swaps the content
 * below the tabs. The result page follows rpListProvider through a binding, sorts every list it
 * gets into its model and renews the title. A tapped row is handed to the flight memo panel's
 * notifier, which carries the pick on.
 */
#include "ui/flight_memo/destination_search_page.h"

#include <QListView>
#include <QVBoxLayout>

#include "state/provider_container.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/record_table_model.h"
#include "ui/common/menu/rp_search/rp_result_delegate.h"
#include "ui/common/menu/rp_search/rp_search_condition.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/sliding_segmented_control.h"
#include "ui/flight_memo/flight_memo_back_button.h"
#include "ui/flight_memo/flight_memo_edit_coordinate_page.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kDestinationSearchSearchWidth = 396;
constexpr int kResultsWidth = 552;
// Every value of a destination row stays on its line, the precautions too, cut with an ellipsis.
constexpr int kPrecautionLines = 1;

using DestinationSearchPointModel = RecordTableModel<std::shared_ptr<RendezvousPoint>>;

// The tabs offer rp and coordinate; the segment's index is not the value's position.
DestinationSearchMenu menuOfSegment(int index)
{
    // Segment 1 is the coordinate tab, while the enum value at position 1 is address, so a plain
    // cast would open the empty page.
    return index == 0 ? DestinationSearchMenu::rp : DestinationSearchMenu::coordinate;
}

} // namespace

DestinationSearchPage::DestinationSearchPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _tabs(new SlidingSegmentedControl({u"RP検索"_s, u"座標検索"_s})),
      _column(new QVBoxLayout(this))
{
    setObjectName(u"DestinationSearchPage"_s);
    setFixedWidth(kDestinationSearchSearchWidth);
    _column->setContentsMargins(8, 16, 16, 16);
    _column->addWidget(new FlightMemoBackButton(container, u"検索"_s));
    _tabs->setObjectName(u"DestinationSearchTabs"_s);
    _tabs->setSegmentNames({u"destinationRpTab"_s, u"destinationCoordinateTab"_s});
    _column->addWidget(_tabs, 0, Qt::AlignHCenter);
    connect(_tabs, &SlidingSegmentedControl::segmentTapped, this,
            [this](int index) { _container.set(_destinationSearchMenuStateProvider, menuOfSegment(index)); });
    // The subscription brings later changes; the menu in force now is shown by the direct call
    // that follows. Both need the tabs and the column in place.
    _menu = container.listen(_destinationSearchMenuStateProvider,
                             [this](DestinationSearchMenu, DestinationSearchMenu menu) { showContent(menu); });
    showContent(container.read(_destinationSearchMenuStateProvider));
}

DestinationSearchPage::~DestinationSearchPage() = default;

void DestinationSearchPage::showContent(DestinationSearchMenu menu)
{
    // Hidden at once because deleteLater() waits for the event loop, and until then the old
    // content would take up room beside the new one. On the first call there is nothing to remove.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    switch (menu) {
    case DestinationSearchMenu::rp:
        // Set here and not only by the tap, so the marked tab also follows a menu written from
        // elsewhere.
        _tabs->setCurrentIndex(0);
        // The shared conditions only: the map's searched point stays.
        _content = rpSearchCondition(_container, [] {});
        break;
    case DestinationSearchMenu::address:
        // A blank widget keeps _content usable for the addWidget() below; the marked tab stays as
        // it was.
        _content = new QWidget;
        break;
    case DestinationSearchMenu::coordinate:
        _tabs->setCurrentIndex(1);
        _content = new FlightMemoEditCoordinatePage(_container);
        break;
    }
    // The layout gives the new content this page as its parent, and the stretch gives it the
    // height left under the tabs.
    _column->addWidget(_content, 1);
}

DestinationSearchResultPage::DestinationSearchResultPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _model(new DestinationSearchPointModel(
          {RecordColumn<RendezvousPoint>::of(u"RP名称"_s, &RendezvousPoint::rendezvousPointName)}, this)),
      _delegate(new RpResultDelegate(this, kPrecautionLines)), _list(new QListView), _column(new QVBoxLayout(this))
{
    setObjectName(u"DestinationSearchResultPage"_s);
    setFixedWidth(kResultsWidth);
    setStyleSheet(u"QListView { background: transparent; border: none; }"_s);
    _column->setContentsMargins(8, 16, 0, 0);
    _list->setObjectName(u"destinationResultList"_s);
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    // Lets the view measure one row for the whole list, which holds only while rows share one
    // height; the single precaution line serves that.
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The role carries the address of the point, not a copy, so it may be used only as long as the
    // record lives.
    _model->setRowRole(RpResultDelegate::kPointRole, [](const RendezvousPoint &point) {
        return QVariant::fromValue(static_cast<const void *>(&point));
    });
    _column->addWidget(_list, 1);
    // The row goes with the slot the tap closes: the notifier runs the steps, not the row.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) { tapRow(index.row()); });
    // The search says nothing of a failed read (it is logged); the last list then stays.
    auto *binding = new AsyncValueBinding(this, {.loading = OnLoading::keepContent, .failure = OnFailure::logOnly});
    // A failure leaves the list's visibility alone; of the other outcomes only content shows it.
    binding->onShown([this](AsyncValueBinding::Shown shown) {
        if (shown != AsyncValueBinding::Shown::failure) {
            _list->setVisible(shown == AsyncValueBinding::Shown::content);
        }
    });
    // Bound after the visibility handler, the model and the delegate are set up, since take() and
    // that handler rely on them.
    binding->bind(container, rpListProvider,
                  [this](const QList<std::shared_ptr<RendezvousPoint>> &list) { take(list); });
}

DestinationSearchResultPage::~DestinationSearchResultPage() = default;

void DestinationSearchResultPage::take(const QList<std::shared_ptr<RendezvousPoint>> &list)
{
    // Read anew for every list and set before the records change, so the new rows are drawn with
    // the base of the present user.
    _delegate->setBase(figureBaseOf(_container.read(loginUserProvider).get()));
    _model->replaceRecords(sortedByDestinationSortKey(list));
    // The count is part of the title, so each list replaces it: 3 points give "検索結果：3件". Index 0
    // puts it back above the list.
    if (_title) {
        _title->hide();
        _title->deleteLater();
    }
    _title = new FlightMemoBackButton(_container, u"検索結果：%1件"_s.arg(list.size()));
    _column->insertWidget(0, _title);
    // Repaints the visible rows even where the records are the same, since the delegate's base may
    // have changed.
    _list->viewport()->update();
}

void DestinationSearchResultPage::tapRow(int row)
{
    // An invalid index has row -1, and tapRow() is public; with 5 rows only 0 to 4 go on.
    if (row < 0 || row >= _model->rowCount()) {
        return;
    }
    // This copy of the shared pointer keeps the point alive while pickResult() runs, even if the
    // model drops the record meanwhile.
    const std::shared_ptr<RendezvousPoint> point = _model->recordAt(row);
    _container.read(flightMemoPanelNotifierProvider)->pickResult(*point);
}

// The page comes without a parent, so the caller has to give it one or delete it.
QWidget *destinationSearchPage(ProviderContainer &container)
{
    return new DestinationSearchPage(container);
}

QWidget *destinationSearchResultPage(ProviderContainer &container)
{
    return new DestinationSearchResultPage(container);
}

} // namespace hv
