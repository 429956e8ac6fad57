/*
 * Builds the history tab: a pager, a list of past memos with tick boxes, and the deletion of the
 * ticked ones. The widgets keep no list data of their own; a tap goes to a notifier, the notifier
 * writes a provider, and the page's subscriptions bring the change back. Changes of data, page,
 * user or connection lead to refresh(), which rebuilds the rows later from the event loop, while a
 * changed selection only adjusts the existing boxes through updateTicks(). Which of spinner,
 * failure text and list is visible is decided separately in showPage(), from the binding's state
 * and the deletion's state.
 */
#include "ui/flight_memo/flight_memo_list_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "common/constant/hovanta_icons.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/flight_memo_dialogs.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/flight_memo/flight_memo_list_notifier.h"
#include "ui/flight_memo/flight_memo_parts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kFlightMemoListColumnWidth = 396;
constexpr int kBoxWidth = 356;
// The box is 356 wide with a left margin of 20, which leaves 336 for the list; a row of 316 keeps
// 20 free on the right.
constexpr QSize kRow(316, 48);
constexpr int kCheck = 20;
constexpr int kSpinner = 52;
constexpr int kFlightMemoListPagerButton = 32;
constexpr int kPagerIcon = 12;
constexpr QSize kPager(196, 32);
constexpr QSize kDeleteButton(316, 56);
constexpr QStringView kFailureText = u"データの取得に失敗しました。しばらく経ってから再度お試しください。";

// Sets the tick before the caller connects to toggled, so the initial state is never reported as a
// user's tick. The widget has no parent yet; the layout it is added to gives it one.
QCheckBox *tickBox(const QString &name, bool ticked)
{
    auto *box = new QCheckBox;
    box->setObjectName(name);
    box->setChecked(ticked);
    box->setFixedSize(kCheck + 4, kCheck + 4);
    box->setStyleSheet(u"QCheckBox::indicator { width: %1px; height: %1px; }"_s.arg(kCheck));
    return box;
}

const ButtonStyle &deleteSelectedStyle()
{
    static const ButtonStyle style{AppStyle::kDanger, AppStyle::kDanger, AppStyle::kWhite, 16, kDeleteButton};
    return style;
}

} // namespace

// The active flag is fixed at construction. A change of page makes new buttons instead of updating
// these.
PagerButton::PagerButton(char16_t icon, std::function<void()> action, bool active, QWidget *parent)
    : QWidget(parent), _icon(icon), _action(std::move(action)), _active(active)
{
    setFixedSize(kFlightMemoListPagerButton, kFlightMemoListPagerButton);
    setCursor(Qt::PointingHandCursor);
}

PagerButton::~PagerButton() = default;

void PagerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppStyle::kWhite, 1));
    // Inset by half a pixel so that the 1 pixel pen falls on whole pixels: an edge at 0 would be
    // spread over two rows by antialiasing.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QIcon glyph = HovantaIcons::icon(_icon, kPagerIcon, AppStyle::kWhite);
    // Centres the icon: (32 - 12) / 2 = 10 pixels from the left and the top.
    glyph.paint(&painter,
                QRect(QPoint((width() - kPagerIcon) / 2, (height() - kPagerIcon) / 2), QSize(kPagerIcon, kPagerIcon)));
}

void PagerButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release and only with the pointer still inside, so a press can be called off by
    // sliding away before letting go.
    if (_active && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _action();
    }
}

// Shows the page and the count as they are at construction and listens to nothing; the list page
// replaces the whole pager on a change. On page 2 of 3 the four buttons lead to pages 1, 1, 3 and
// 3.
FlightMemoPager::FlightMemoPager(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"FlightMemoPager"_s);
    setFixedSize(kPager);
    const int page = container.read(flightMemosPageProvider);
    const int pages = container.read(flightMemosMaxPageProvider);
    // The test for 0 pages is needed here: clamping leaves the page number unchanged for an empty
    // history, so it can still be above 1.
    const bool backward = pages != 0 && page > 1;
    const bool forward = pages != 0 && page < pages;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const auto button = [&container](const QString &name, char16_t icon, int target, bool active) {
        // The target is fixed now and the container is held by reference, so the container must
        // outlive the button. Setting the page does not destroy the button inside its own action,
        // because the list page rebuilds later.
        auto *pager = new PagerButton(
            icon, [&container, target] { container.read(flightMemoListNotifierProvider)->setPage(target); }, active);
        pager->setObjectName(name);
        return pager;
    };
    row->addWidget(button(u"FlightMemoFirst"_s, HovantaIcons::firstPage, 1, backward));
    row->addWidget(button(u"FlightMemoBack"_s, HovantaIcons::pagerBack, page - 1, backward));
    // An empty history reads "0 / 0", although the page provider still holds a page number of its
    // own.
    QLabel *text = AppStyle::kMapPanelLabel.label(u"%1 / %2"_s.arg(pages == 0 ? 0 : page).arg(pages), Qt::AlignCenter);
    text->setObjectName(u"FlightMemoPage"_s);
    row->addWidget(text, 1);
    row->addWidget(button(u"FlightMemoNext"_s, HovantaIcons::pagerNext, page + 1, forward));
    row->addWidget(button(u"FlightMemoLast"_s, HovantaIcons::lastPage, pages, forward));
}

FlightMemoPager::~FlightMemoPager() = default;

// Without editing there is no tick box and _box stays null, which setTicked() has to allow for.
FlightMemoItem::FlightMemoItem(ProviderContainer &container, int page, const FlightMemo &memo, bool editable,
                               bool ticked, QWidget *parent)
    : QWidget(parent), _id(memo.flightMemoId)
{
    setFixedSize(kRow);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (editable) {
        _box = tickBox(u"flightMemo%1"_s.arg(memo.flightMemoId), ticked);
        connect(_box, &QCheckBox::toggled, this, [&container, page, id = memo.flightMemoId](bool on) {
            container.read(flightMemoListNotifierProvider)->tick(page, id, on);
        });
        row->addWidget(_box);
    }
    // Passes 316 - 20 - 16 = 280, the same with or without a tick box.
    QPushButton *date = flight_memo_parts::linkButton(memo.takeoffDateString(), kRow.width() - kCheck - 16);
    date->setObjectName(u"flightMemoDate%1"_s.arg(memo.flightMemoId));
    // The lambda holds its own copy of the memo, so the click opens the memo this row shows even
    // if the stored list has changed by then.
    connect(date, &QPushButton::clicked, this,
            [&container, memo] { container.read(flightMemoPanelNotifierProvider)->openMemoView(memo); });
    row->addWidget(date);
    row->addStretch();
}

FlightMemoItem::~FlightMemoItem() = default;

void FlightMemoItem::setTicked(bool ticked)
{
    if (_box) {
        // Unblocked, a box ticked through "すべて選択" would report the change to tick(), which appends
        // without looking for duplicates: the id would be in the selection twice and the count
        // compared in updateTicks() would be wrong.
        const QSignalBlocker quiet(_box);
        _box->setChecked(ticked);
    }
}

SelectAllFlightMemoItem::SelectAllFlightMemoItem(ProviderContainer &container, int page, const QList<qint64> &ids,
                                                 bool ticked, QWidget *parent)
    : QWidget(parent), _box(tickBox(u"selectAll"_s, ticked))
{
    setFixedSize(kRow);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QCheckBox *box = _box;
    connect(box, &QCheckBox::toggled, this, [&container, page, ids](bool on) {
        // The user is read at the click, not when the row was built, so the authority tested is
        // the current one.
        const std::shared_ptr<User> user = container.read(loginUserProvider);
        if (user && user->authority() == UserRole::cs) {
            container.read(flightMemoListNotifierProvider)->tickPage(page, ids, on);
        }
    });
    row->addWidget(box);
    row->addWidget(AppStyle::kMapPanelLabel.label(u"すべて選択"_s));
    row->addStretch();
}

SelectAllFlightMemoItem::~SelectAllFlightMemoItem() = default;

void SelectAllFlightMemoItem::setTicked(bool ticked)
{
    // Needed for more than saving work: when one of three ticked memos is cleared, this box is
    // cleared too, and an unblocked signal would call tickPage() with false and remove the other
    // two ids as well.
    const QSignalBlocker quiet(_box);
    _box->setChecked(ticked);
}

FlightMemoListPage::FlightMemoListPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _binding(new AsyncValueBinding(this, {.loading = OnLoading::keepContent, .failure = OnFailure::inlineText})),
      _pages(new QStackedLayout(this))
{
    setObjectName(u"FlightMemoListPage"_s);
    setFixedWidth(kFlightMemoListColumnWidth);

    // The pages are added as loading 0, failure 1 and content 2. showPage() uses the value of
    // Shown as the index, so this order has to match its enumerators.
    auto *loading = new QWidget;
    auto *spinning = new QVBoxLayout(loading);
    auto *spinner = new CircularProgressIndicator;
    spinner->setFixedSize(kSpinner, kSpinner);
    spinning->addWidget(spinner, 0, Qt::AlignCenter);
    _pages->addWidget(loading);

    QLabel *failure = AppStyle::kMapPanelLabel.label(kFailureText.toString(), Qt::AlignCenter);
    failure->setObjectName(u"FlightMemoListError"_s);
    failure->setWordWrap(true);
    _errorText = failure;
    _pages->addWidget(failure);

    auto *content = new QWidget;
    content->setObjectName(u"FlightMemoListBox"_s);
    content->setFixedWidth(kBoxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 0, 0);
    _controls = new QVBoxLayout;
    _controls->setSpacing(8);
    column->addLayout(_controls);
    _scroll = flight_memo_parts::scrollArea(u"FlightMemoList"_s);
    auto *rows = new QWidget;
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(0, 8, 0, 16);
    _rows->setSpacing(8);
    _scroll->setWidget(rows);
    column->addWidget(_scroll, 1);
    _pages->addWidget(content);

    _binding->setFailureText([](const ApiFailure &) { return kFailureText.toString(); });
    // Kept in _bound because a deletion can cover the binding's state for a while; showPage()
    // returns to it once the deletion is idle.
    _binding->onShown([this](AsyncValueBinding::Shown shown) {
        _bound = shown;
        showPage();
    });
    _listening.push_back(
        _container.listen(flightMemoDeletionProvider, [this](FlightMemoDeletion, FlightMemoDeletion) { showPage(); }));
    _binding->bind(_container, flightMemosNotifierProvider, [this](const ApiFlightMemos &) { refresh(); });

    // Generic parameters let one callback serve providers of different value types. The
    // subscriptions are stored in members, since the callback uses this and must not be called
    // after the page is gone.
    const auto changed = [this](const auto &, const auto &) { refresh(); };
    _listening.push_back(_container.listen(flightMemosPageProvider, changed));
    _listening.push_back(_container.listen(pagedFlightMemosProvider, changed));
    _listening.push_back(_container.listen(onlineStateProvider, changed));
    _listening.push_back(_container.listen(loginUserProvider, changed));
    // The selections are followed first, so that those of new pages have a listener before the
    // rows are built. When the count falls from 3 to 2 on page 3, the queued call then sets page
    // 2, and the rebuild already waiting covers that change too.
    _listening.push_back(_container.listen(flightMemosMaxPageProvider, [this](int, int) {
        followSelections();
        // After this frame the page follows the history back into range.
        QMetaObject::invokeMethod(
            this, [this] { _container.read(flightMemoListNotifierProvider)->clampPage(); }, Qt::QueuedConnection);
        refresh();
    }));
    // The same steps as on a change of the count, run once for the count that is already there.
    followSelections();
    _container.read(flightMemoListNotifierProvider)->clampPage();
    refresh();
}

FlightMemoListPage::~FlightMemoListPage() = default;

// Called from both sides, the binding and the deletion, and works out the result from both states
// each time, so the order in which they change does not matter.
void FlightMemoListPage::showPage()
{
    AsyncValueBinding::Shown shown = _bound;
    switch (_container.read(flightMemoDeletionProvider)) {
    case FlightMemoDeletion::idle:
        break;
    case FlightMemoDeletion::running:
        shown = AsyncValueBinding::Shown::loading;
        break;
    case FlightMemoDeletion::refused:
        shown = AsyncValueBinding::Shown::failure;
        break;
    }
    _pages->setCurrentIndex(static_cast<int>(shown));
}

void FlightMemoListPage::followSelections()
{
    // Each page's selection lives while the list shows and the page exists.
    const int pages = _container.read(flightMemosMaxPageProvider);
    // The new subscriptions are made before the old ones are dropped. A selection dies with its
    // last listener, so clearing the old ones first would lose the ticks of pages that remain.
    // From 3 pages to 2, pages 1 and 2 keep theirs and page 3 loses its listener at the
    // assignment.
    std::vector<ProviderSubscription> selections;
    for (int page = 1; page <= pages; ++page) {
        selections.push_back(
            _container.listen(selectedFlightMemoIdsProvider(page),
                              [this](const QList<qint64> &, const QList<qint64> &) { updateTicks(); }));
    }
    _selections = std::move(selections);
}

void FlightMemoListPage::refresh()
{
    // Rows are rebuilt after this turn: a tick box that changed the selection is still in its signal.
    if (_refreshQueued) {
        return;
    }
    // Several changes in one turn lead to a single rebuild, which reads the providers when it runs
    // and so sees the latest values.
    _refreshQueued = true;
    // With this page as the context object, Qt drops the queued call if the page is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the providers are read, so that a change during the rebuild queues
            // another one instead of being lost.
            _refreshQueued = false;
            for (QVBoxLayout *holder : {_controls, _rows}) {
                // takeAt() hands over the layout item but not its widget, so both are disposed of
                // here; a stretch has no widget. The old widget stays a child until deleteLater()
                // takes effect, and hiding it is what lets updateTicks() tell it from a current
                // row.
                while (QLayoutItem *item = holder->takeAt(0)) {
                    if (QWidget *old = item->widget()) {
                        old->hide();
                        old->deleteLater();
                    }
                    delete item;
                }
            }
            const bool editable = flightMemoEditingAllowed(_container);
            if (editable) {
                auto *remove =
                    new OutlinedButton(u"選択した項目を削除"_s, deleteSelectedStyle(), AppStyle::kDeleteLabel);
                remove->setObjectName(u"deleteSelectedFlightMemos"_s);
                connect(remove, &QAbstractButton::clicked, this, [this] { detach(confirmDeletion()); });
                _controls->addWidget(remove, 0, Qt::AlignHCenter);
            }
            _controls->addWidget(new FlightMemoPager(_container), 0, Qt::AlignHCenter);
            // The stored page may not have been pulled back yet. Clamping here as flightMemoPage()
            // does keeps the ticks on the same page as the memos shown.
            const int page = clampedFlightMemoPage(_container.read(flightMemosPageProvider),
                                                   _container.read(flightMemosMaxPageProvider));
            const QList<FlightMemo> memos = _container.read(pagedFlightMemosProvider);
            const QList<qint64> selection =
                page >= 1 ? _container.read(selectedFlightMemoIdsProvider(page)) : QList<qint64>{};
            if (editable && !memos.isEmpty()) {
                QList<qint64> ids;
                for (const FlightMemo &memo : memos) {
                    ids.append(memo.flightMemoId);
                }
                // Compared by count, which relies on each id being in the selection once: 2
                // selected of 3 leaves the box clear, 3 of 3 ticks it.
                _rows->addWidget(new SelectAllFlightMemoItem(_container, page, ids, selection.size() == ids.size()));
            }
            for (const FlightMemo &memo : memos) {
                _rows->addWidget(
                    new FlightMemoItem(_container, page, memo, editable, selection.contains(memo.flightMemoId)));
            }
            // Keeps the rows together at the top when they do not fill the height.
            _rows->addStretch();
            _scroll->verticalScrollBar()->setValue(0);
        },
        Qt::QueuedConnection);
}

void FlightMemoListPage::updateTicks()
{
    const int page =
        clampedFlightMemoPage(_container.read(flightMemosPageProvider), _container.read(flightMemosMaxPageProvider));
    if (page < 1) {
        return;
    }
    const QList<qint64> selection = _container.read(selectedFlightMemoIdsProvider(page));
    // Rows of a page that went are hidden until they are deleted.
    QList<FlightMemoItem *> items;
    for (FlightMemoItem *item : _scroll->widget()->findChildren<FlightMemoItem *>()) {
        if (!item->isHidden()) {
            items.append(item);
            item->setTicked(selection.contains(item->flightMemoId()));
        }
    }
    // The box follows the memo rows: clearing one memo of a fully ticked page clears it, ticking
    // the last one left sets it.
    for (SelectAllFlightMemoItem *all : _scroll->widget()->findChildren<SelectAllFlightMemoItem *>()) {
        all->setTicked(selection.size() == items.size());
    }
}

QCoro::Task<> FlightMemoListPage::confirmDeletion()
{
    // The dialog can stay open longer than this page lives, so the page is watched through a
    // QPointer and tested before its members are used again.
    const QPointer<FlightMemoListPage> self(this);
    const std::shared_ptr<FlightMemoListNotifier> list = _container.read(flightMemoListNotifierProvider);
    // Taken once before the dialog opens, so what is deleted is what the user was asked about,
    // even if the ticks change meanwhile.
    const QList<qint64> ids = list->selectedIds();
    Navigator *navigator = Navigator::of(this);
    if (ids.isEmpty() || !navigator) {
        co_return;
    }
    QStringList dates;
    // Ids that are no longer stored give no date, so the dialog can list fewer dates than there
    // are ids.
    for (const FlightMemo &memo : list->memosOf(ids)) {
        dates.append(memo.takeoffDateString());
    }
    const RouteOptions options = RouteOptions::dialog().withDismissable(false);
    const std::optional<DialogActionType> action =
        co_await navigator->push<DialogActionType>(new DeleteFlightMemosDialog(dates), options);
    // The self test comes first because the code below reads _container. An empty result, from a
    // dialog that ended without a choice, also differs from delete_ and deletes nothing.
    if (!self || action != DialogActionType::delete_) {
        co_return;
    }
    // Not awaited: this coroutine ends here, and the deletion goes on without needing the page.
    detach(_container.read(flightMemoListNotifierProvider)->deleteMemos(ids));
}

} // namespace hv
