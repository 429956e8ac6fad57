/*
 * Builds the management screen around a ManagementListView and connects its controls to
 * RendezvousPointPageState, which owns the conditions, the page number and the ticks. User actions
 * go to the state, the state starts a search, and the reply comes back on two ways: the rows
 * through rendezvousPointRowsProvider into the list, the rest through showState into the buttons,
 * the sort cell and the pager. The dialogs run as detached coroutines that start a new search when
 * their result reports a change. An edited row's id is kept in lastEditedRendezvousPointIdProvider
 * until the list shows content again and can scroll to it.
 */
#include "ui/rendezvous_point/rendezvous_point_page.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QListView>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include "common/constant/detail_rendezvous_point_page_type.h"
#include "common/util/log.h"
#include "state/detach.h"
#include "ui/common/bundled_images.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/delete_rendezvous_point_page.h"
#include "ui/rendezvous_point/detail_rendezvous_point_page.h"
#include "ui/rendezvous_point/rendezvous_point_dialogs.h"
#include "ui/rendezvous_point/rendezvous_point_list_parts.h"
#include "ui/rendezvous_point/rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_search_area.h"
#include "ui/rendezvous_point/rendezvous_point_texts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpListBlanks = 5;
constexpr int kTitleButtonWidth = 160;
constexpr int kRpIconSize = 20;
constexpr int kScrollMs = 300;

// The order of the columns is the order of rpCells, so a column added here needs its cell at the
// same place there. The keys are also used by setHeaderWidget and by the cellClicked handler,
// which tells the tick column from the others by its key.
QList<ListColumn> rpColumns()
{
    return {
        {u"selection"_s, 24, 1, 1, CellKind::check}, {u"managementCode"_s, 0, 1, 2},
        {u"gpsNumber"_s, 0, 1, 1, CellKind::link},   {u"mapPage"_s, 0, 1, 1, CellKind::link},
        {u"rendezvousPointName"_s, 0, 2, 2},         {u"rendezvousPointStatus"_s, 96, 1, 1},
    };
}

// The tick cell keeps the state pointer and asks isSelected each time its value is read, so the
// ticks live in the page state and not in the points. The pointer must stay valid for as long as
// the list uses these cells.
QList<RecordColumn<RendezvousPoint>> rpCells(const RendezvousPointPageState *state)
{
    using Column = RecordColumn<RendezvousPoint>;
    // Makes a getter that shows a missing value as empty text. The member pointer is captured by
    // value because the getter is used after this lambda has returned.
    const auto optional = [](std::optional<QString> RendezvousPoint::*member) {
        return [member](const RendezvousPoint &point) { return (point.*member).value_or(QString()); };
    };
    return {
        Column{u""_s,
               [state](const RendezvousPoint &point) -> QVariant {
                   return state->state().isSelected(point.rendezvousPointId);
               },
               [](const RendezvousPoint &) { return QString(); }},
        Column::text(
            u"管理コード"_s,
            [](const RendezvousPoint &point) { return RendezvousPointTexts::managementCode(point, kRpListBlanks, 1); }),
        Column::text(u"GPS番号"_s, optional(&RendezvousPoint::gpsNumber)),
        Column::text(u"地図ページ"_s, optional(&RendezvousPoint::mapPage)),
        Column::text(u"RP名称"_s, optional(&RendezvousPoint::rendezvousPointName)),
        Column::text(u"ステータス"_s, &RendezvousPointTexts::status),
    };
}

GradientButton *titleButton(const QString &label, const QString &name, const QString &image)
{
    auto *button = new GradientButton(label, kTitleButtonWidth);
    button->setObjectName(name);
    button->setIcon(QIcon(QPixmap(image)));
    button->setIconSize(QSize(kRpIconSize, kRpIconSize));
    return button;
}

} // namespace

// The state subscription has to come before the search area and the cells, which take the state by
// reference and by pointer. The signals are connected once the list is filled with its controls,
// and the closing showState gives those controls their first values without waiting for a change.
RendezvousPointPage::RendezvousPointPage(ProviderContainer &container, std::shared_ptr<User> user, QWidget *parent)
    : QWidget(parent), _container(container), _user(std::move(user)),
      _list(new ManagementListView(u"RP管理"_s, rpColumns())), _multiDelete(new MultiDeleteRendezvousButton),
      _selectAll(new QCheckBox), _sort(new GpsSortCell), _pager(new RendezvousPointPager)
{
    setObjectName(u"rendezvousPointPage"_s);
    // The page state lives as long as the page; creating it runs the first search.
    _state = container.listen(rendezvousPointPageStateProvider, [this](const auto &, const auto &) { showState(); });
    RendezvousPointPageState &pageState = state();

    _list->setListName(u"rendezvousPointList"_s);
    _list->setRegisterButtonName(u"registerButton"_s);
    _list->setRowButtonNames(u"editButton"_s, u"deleteButton"_s);
    _list->setSearchArea(new RendezvousPointSearchArea(container, pageState));
    _list->addTitleButton(_multiDelete, ManagementListView::TitleSide::afterTitle);
    GradientButton *exportButton =
        titleButton(u"一括出力"_s, u"bulkExportButton"_s, u":/asset/image/bulk_export.png"_s);
    GradientButton *uploadButton = titleButton(u"一括登録"_s, u"bulkInputButton"_s, u":/asset/image/bulk_input.png"_s);
    _list->addTitleButton(exportButton, ManagementListView::TitleSide::beforeRegister);
    _list->addTitleButton(uploadButton, ManagementListView::TitleSide::beforeRegister);
    _selectAll->setObjectName(u"selectAllCheckBox"_s);
    _list->setHeaderWidget(u"selection"_s, _selectAll);
    _list->setHeaderWidget(u"gpsNumber"_s, _sort);
    _list->setHeaderTrailing(_pager);

    _list->bindRecords(
        container, rendezvousPointRowsProvider, rpCells(&pageState), [this] { state().searchLocations(); },
        [this](const std::shared_ptr<RendezvousPoint> &point) { detach(openAddModify(point)); },
        [this](const std::shared_ptr<RendezvousPoint> &point) { detach(openDeletion(point)); });
    // Every showing of content may be the one that follows an edit, so scrollBackAfterEdit itself
    // decides whether there is a row to go to. The timer has the page as its context object, so
    // the call is dropped if the page is destroyed first.
    connect(_list, &ManagementListView::contentShown, this, [this] {
        // The rows are laid out on the next turn.
        QTimer::singleShot(0, this, [this] { scrollBackAfterEdit(); });
    });

    connect(_list, &ManagementListView::registerClicked, this, [this] { detach(openAddModify(nullptr)); });
    connect(exportButton, &GradientButton::clicked, this, [this] { detach(openExport()); });
    connect(uploadButton, &GradientButton::clicked, this, [this] { detach(openUpload()); });
    connect(_multiDelete, &MultiDeleteRendezvousButton::clicked, this, [this] { detach(openMultiDeletion()); });
    // The row index is looked up in the records held now, and a click on a row without a record is
    // ignored. Under a key other than the tick column's the click opens the detail dialog.
    connect(_list, &ManagementListView::cellClicked, this, [this](int row, const QString &key) {
        const std::shared_ptr<RendezvousPoint> point = pointAt(row);
        if (!point) {
            return;
        }
        if (key == u"selection"_s) {
            state().toggleRow(point->rendezvousPointId);
        } else {
            openDetail(point);
        }
    });
    // clicked, not toggled: the box shows the state, only the user's press changes it.
    connect(_selectAll, &QCheckBox::clicked, this, [this] { state().toggleAllRows(); });
    connect(_sort, &GpsSortCell::clicked, this, [this] { state().toggleGpsSort(); });
    connect(_pager, &RendezvousPointPager::firstPage, this, [this] { state().firstPage(); });
    connect(_pager, &RendezvousPointPager::previousPage, this, [this] { state().previousPage(); });
    connect(_pager, &RendezvousPointPager::nextPage, this, [this] { state().nextPage(); });
    connect(_pager, &RendezvousPointPager::lastPage, this, [this] { state().lastPage(); });
    RowMenuBar::frame(this, container, _list, u"RP管理"_s);
    showState();
}

RendezvousPointPage::~RendezvousPointPage() = default;

// Looked up in the container at each call instead of being kept as a member; the subscription in
// _state is what holds the notifier for the page.
RendezvousPointPageState &RendezvousPointPage::state() const
{
    return _container.notifier(rendezvousPointPageStateProvider);
}

// Brings the controls in line with the state. setChecked emits toggled but not clicked, and only
// clicked is connected, so setting the box here does not come back as a user's press.
void RendezvousPointPage::showState()
{
    const RendezvousPointPageValue &value = state().state();
    _multiDelete->setEnabled(!value.selectedIds().isEmpty());
    _selectAll->setChecked(value.allRpSelected);
    _sort->showValue(value);
    _pager->showValue(value);
    // A tick changes the page state but no record of the list, so the view would keep the old tick
    // marks without this repaint.
    _list->rowsView()->viewport()->update();
}

// Moves the list to the row whose edit was just saved. Without a stored id it does nothing, which
// is the case after an ordinary search or page turn.
void RendezvousPointPage::scrollBackAfterEdit()
{
    const std::optional<qint64> edited = _container.read(lastEditedRendezvousPointIdProvider);
    if (!edited) {
        return;
    }
    // Cleared before the row is looked for, so one edit scrolls at most once, even when the point
    // is no longer on the shown page.
    _container.set(lastEditedRendezvousPointIdProvider, std::optional<qint64>());
    // pointAt gives null past the last row, which ends the loop.
    for (int row = 0; const std::shared_ptr<RendezvousPoint> point = pointAt(row); ++row) {
        if (point->rendezvousPointId == edited) {
            QScrollBar *bar = _list->rowsView()->verticalScrollBar();
            auto *animation = new QPropertyAnimation(bar, "value", bar);
            animation->setDuration(kScrollMs);
            animation->setEasingCurve(QEasingCurve::InOutQuad);
            // Row 10 lies at 10 * 65 = 650; if the bar ends at 400, the animation stops at 400. No
            // start value is set, so it runs from the current position.
            animation->setEndValue(std::min(row * kRowHeight, bar->maximum()));
            animation->start(QAbstractAnimation::DeleteWhenStopped);
            return;
        }
    }
}

// Registers a new point when point is null, otherwise edits the given one. The page can be
// destroyed while the dialog is open, so self is checked before a member is touched again.
QCoro::Task<> RendezvousPointPage::openAddModify(std::shared_ptr<const RendezvousPoint> point)
{
    const QPointer<RendezvousPointPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // Stored before the dialog opens, so the id is already there when the search after a save
    // shows its rows. A new point has no id to store.
    if (point) {
        _container.set(lastEditedRendezvousPointIdProvider, point->rendezvousPointId);
    }
    const RendezvousPointDialogs dialogs = _container.read(rendezvousPointDialogsProvider);
    const std::optional<DialogActionType> action = co_await dialogs.addModify(_container, *navigator, point);
    if (!self) {
        co_return;
    }
    if (action == DialogActionType::add) {
        state().searchAfterChange();
    } else if (point) {
        // The edit ended without a save, so the id is dropped; otherwise the next search of
        // another kind would scroll to this row.
        _container.set(lastEditedRendezvousPointIdProvider, std::optional<qint64>());
    }
}

// A completed upload goes back to the first page, unlike an edit or a deletion, which search the
// current page again.
QCoro::Task<> RendezvousPointPage::openUpload()
{
    const QPointer<RendezvousPointPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const RendezvousPointDialogs dialogs = _container.read(rendezvousPointDialogsProvider);
    const std::optional<DialogActionType> action = co_await dialogs.upload(_container, *navigator);
    if (self && action == DialogActionType::complete) {
        state().searchFirstPageAfterChange();
    }
}

// Exporting starts no search, and no member is used after the wait, so no guard on the page is
// needed here.
QCoro::Task<> RendezvousPointPage::openExport()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const RendezvousPointDialogs dialogs = _container.read(rendezvousPointDialogsProvider);
    co_await dialogs.exportPoints(_container, *navigator, _user);
}

// The point is moved into the dialog, so it must not be used after the wait. Only the delete_
// result searches again; closing the dialog in another way leaves the list and its ticks as they
// are.
QCoro::Task<> RendezvousPointPage::openDeletion(std::shared_ptr<const RendezvousPoint> point)
{
    const QPointer<RendezvousPointPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const std::optional<DialogActionType> action =
        co_await DeleteRendezvousPointPage::open(_container, *navigator, std::move(point));
    if (self && action == DialogActionType::delete_) {
        log.info(u"RP一覧取得APIを再実行 → 表示"_s);
        state().searchAfterChange();
    }
}

QCoro::Task<> RendezvousPointPage::openMultiDeletion()
{
    const QPointer<RendezvousPointPage> self(this);
    Navigator *navigator = Navigator::of(this);
    // Nothing opens while the page is hidden, even if a press still arrives.
    if (!navigator || !isVisible()) {
        co_return;
    }
    // The ids and the records are copied before the wait. A search that runs while the dialog is
    // open clears the ticks in the state, but not these lists.
    const QList<qint64> ids = _container.read(selectedRendezvousPointIdsProvider);
    const QList<std::shared_ptr<RendezvousPoint>> shown = _list->records<std::shared_ptr<RendezvousPoint>>();
    const std::optional<DialogActionType> action =
        co_await MultiDeleteRendezvousPointPage::open(_container, *navigator, ids, shown);
    if (self && action == DialogActionType::delete_) {
        log.info(u"RP一覧取得APIを再実行 → 表示"_s);
        state().searchAfterChange();
    }
}

// Returns null for an index outside the current records, for example for a click that arrives
// after the rows were replaced by a shorter list. Callers rely on this instead of checking the
// range.
std::shared_ptr<RendezvousPoint> RendezvousPointPage::pointAt(int row) const
{
    const QList<std::shared_ptr<RendezvousPoint>> rows = _list->records<std::shared_ptr<RendezvousPoint>>();
    return row >= 0 && row < rows.size() ? rows.at(row) : nullptr;
}

void RendezvousPointPage::openDetail(std::shared_ptr<const RendezvousPoint> point)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        return;
    }
    // Must run before the detail page is created, so that the page starts with both flags false
    // and not with what an earlier detail page left.
    state().prepareDetail();
    navigator->open(
        new DetailRendezvousPointPage(_container, std::move(point), _user, DetailRendezvousPointPageType::rpPage),
        RouteOptions::dialog().withDismissable(false));
}

} // namespace hv
