/*
 * Builds the column of today's memo: a header, the remark and the departure row pinned above a
 * scrolling chain of entries. Several providers lead to the one refresh(), which reads their
 * current values, compares them with the snapshot in _built and rebuilds only the parts whose
 * inputs differ. The buttons change no widget themselves: they call the panel notifier, and what
 * it sets comes back through refresh(). The remark goes the other way, as its text lives in the
 * field until writeRemark() hands it over, on focus loss and before the header's actions and the
 * departure's edit and restore.
 */
#include "ui/flight_memo/flight_memo_edit_page.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/util/date_formatter.h"
#include "state/connectivity_state.h"
#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/destination_item.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/flight_memo/flight_memo_parts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using namespace flight_memo_parts;

constexpr int kFlightMemoEditColumnWidth = 396;
constexpr int kBaseNameWidth = 180;
constexpr QSize kHeaderButton(100, 56);
constexpr int kHeaderMargin = 16;

// Built on the first call and shared from then on. A namespace-level object would be initialised
// at load, in no fixed order against statics of other source files.
const ButtonStyle &headerButtonStyle()
{
    static const ButtonStyle style{AppStyle::kWhite, AppStyle::kWhite, QColor(0, 0, 0, 0), 16, kHeaderButton};
    return style;
}

} // namespace

// Reads its state once and listens to nothing, so it goes stale unless the page replaces it;
// refresh() does so when edit mode, the permission or the base changes. The date, too, is the one
// at construction.
FlightMemoEditHeader::FlightMemoEditHeader(ProviderContainer &container, std::function<void()> beforeAction,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FlightMemoEditHeader"_s);
    const std::shared_ptr<Location> base = flightMemoBase(container);
    const bool editing = container.read(flightMemoEditingStateProvider);
    const bool allowed = flightMemoEditingAllowed(container);
    // Looked up at each click, not held from construction. The container is captured by reference
    // and has to outlive the header.
    const auto panel = [&container] { return container.read(flightMemoPanelNotifierProvider); };

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    // Editing while allowed gives cancel and save, editing while not allowed gives cancel alone,
    // so the mode can still be left offline. Outside edit mode there is the edit button or, when
    // not allowed, nothing.
    if (editing) {
        QPushButton *cancel = textButton(u"キャンセル"_s, AppStyle::kWhite);
        cancel->setObjectName(u"cancelEditing"_s);
        connect(cancel, &QPushButton::clicked, this, [panel, beforeAction] {
            // The remark goes first: handed over after cancelEditing(), the typed text would enter
            // the memo once the cancel is done.
            beforeAction();
            panel()->cancelEditing();
        });
        buttons->addWidget(cancel);
        if (allowed) {
            auto *save = new GradientButton(u"保存"_s, kHeaderButton.width());
            save->setObjectName(u"saveFlightMemo"_s);
            connect(save, &QAbstractButton::clicked, this, [panel, beforeAction] {
                // Text still in the field has to reach the memo before save() passes the memo on.
                beforeAction();
                panel()->save();
            });
            buttons->addWidget(save);
        }
    } else if (allowed) {
        auto *edit = new OutlinedButton(u"編集"_s, headerButtonStyle(), AppStyle::kButtonLabel);
        edit->setObjectName(u"startEditing"_s);
        connect(edit, &QAbstractButton::clicked, this, [panel, beforeAction] {
            beforeAction();
            panel()->startEditing();
        });
        buttons->addWidget(edit);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kHeaderMargin, 8, kHeaderMargin, 8);
    auto *texts = new QVBoxLayout;
    texts->addWidget(AppStyle::kMapPanelTitle.label(
        DateFormatter::dateStringForViewFromDateTime(container.clock().now().toLocalTime())));
    auto *place = new QHBoxLayout;
    place->addWidget(AppStyle::kMapPanelLabel.label(u"拠点名："_s));
    // The name takes what the buttons leave of the row, at most its own width, and ends with an ellipsis beyond.
    QPushButton *name = fittingLinkButton(base ? base->locationName : QString(), kBaseNameWidth);
    name->setObjectName(u"locationName"_s);
    // Without both coordinates the name stays a button that does nothing. The lambda holds copies
    // of the numbers, so it does not depend on the base object living on.
    if (base && base->latitude && base->longitude) {
        connect(name, &QPushButton::clicked, this,
                [panel, lat = *base->latitude, lon = *base->longitude] { panel()->showOnMap(lat, lon); });
    }
    place->addWidget(name);
    place->addStretch();
    texts->addLayout(place);
    row->addLayout(texts, 1);
    row->addLayout(buttons);
}

FlightMemoEditHeader::~FlightMemoEditHeader() = default;

FlightMemoEditPage::FlightMemoEditPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _column(new QVBoxLayout(this))
{
    setObjectName(u"FlightMemoEditPage"_s);
    setFixedWidth(kFlightMemoEditColumnWidth);
    _column->setContentsMargins(0, 0, 0, 0);
    // The values passed in are ignored, since refresh() reads everything afresh. Several providers
    // changing in one action may call it several times; the snapshot keeps the repeats from
    // rebuilding anything.
    const auto changed = [this](const auto &, const auto &) { refresh(); };
    _listening.push_back(_container.listen(currentFlightMemoNotifierProvider, changed));
    _listening.push_back(_container.listen(flightMemoEditingStateProvider, changed));
    _listening.push_back(_container.listen(editingDestinationIndexProvider, changed));
    _listening.push_back(_container.listen(onlineStateProvider, changed));
    _listening.push_back(_container.listen(loginUserProvider, changed));
    refresh();
}

FlightMemoEditPage::~FlightMemoEditPage() = default;

void FlightMemoEditPage::writeRemark()
{
    // The field does not exist before the first memo. One click can lead here twice, by focus loss
    // and by the button itself; updateRemark() drops text equal to the memo's.
    if (_remark) {
        _container.read(flightMemoPanelNotifierProvider)->updateRemark(_remark->toPlainText());
    }
}

bool FlightMemoEditPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it still goes on to the base class and the field, which need it
    // for their own focus handling.
    if (watched == _remark && event->type() == QEvent::FocusOut) {
        writeRemark();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Puts `next` in the place of the holder's widget; the old one goes after this turn, as a tap inside it may
// have led here.
void replaceIn(QVBoxLayout *holder, QWidget *next)
{
    // takeAt() gives up the layout item but not its widget, so the item is deleted here and the
    // widget separately. Hiding the old widget at once keeps both from showing until the deferred
    // delete runs.
    while (QLayoutItem *item = holder->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    holder->addWidget(next);
}

// An empty nested layout that keeps a part's place in the column, so a replacement lands where the
// old widget was and not at the end.
QVBoxLayout *holderIn(QVBoxLayout *column)
{
    auto *holder = new QVBoxLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(holder);
    return holder;
}

} // namespace

// Runs once, guarded by _content in refresh(). The header and base row start as empty holders,
// filled by buildHeader() and buildEntries(); the remark field and the scroll area stay the same
// objects through every rebuild.
void FlightMemoEditPage::buildContent()
{
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _header = holderIn(column);
    auto *pinned = new QVBoxLayout;
    pinned->setContentsMargins(16, 0, 16, 0);
    pinned->addWidget(AppStyle::kMapPanelLabel.label(u"備考"_s));
    _remark = remarkField(u"RemarkTextField"_s);
    _remark->installEventFilter(this);
    pinned->addWidget(_remark);
    column->addLayout(pinned);
    _baseRow = holderIn(column);
    _scroll = scrollArea(u"DestinationList"_s);
    // The only stretch in the column: the list takes the height left over, and what is above it
    // stays pinned.
    column->addWidget(_scroll, 1);
    _column->addWidget(_content);
}

void FlightMemoEditPage::refresh()
{
    const std::optional<ApiFlightMemo> memo = _container.read(currentFlightMemoNotifierProvider);
    const std::shared_ptr<Location> base = flightMemoBase(_container);
    // No memo today (no base, or a base without speed or position): the page shows nothing.
    if (!memo || !base) {
        if (_content) {
            _content->hide();
        }
        // With no snapshot, the next memo to appear rebuilds the header and the entries in full.
        _built.reset();
        return;
    }
    if (!_content) {
        buildContent();
    }
    _content->show();
    const Built next{.editing = _container.read(flightMemoEditingStateProvider),
                     .allowed = flightMemoEditingAllowed(_container),
                     .base = base,
                     .pick = _container.read(editingDestinationIndexProvider),
                     .destinations = memo->destinations.list()};
    // The new snapshot is stored before anything is built, so a refresh() started from inside this
    // one compares with the new values.
    const std::optional<Built> built = std::exchange(_built, next);

    // The base is compared by pointer: a new Location object counts as a change even when its
    // contents are equal.
    if (!built || built->editing != next.editing || built->allowed != next.allowed || built->base != next.base) {
        buildHeader();
    }
    // Disabling a field that has the focus takes the focus from it, so writeRemark() can run
    // inside this call.
    _remark->setEnabled(next.editing);
    // The text being typed is not the memo's yet.
    if (!_remark->hasFocus() && _remark->toPlainText() != memo->remarks) {
        _remark->setPlainText(memo->remarks);
    }
    // The remark is in neither condition. When pressing save writes a new remark, the refresh that
    // follows finds the same mode, base, pick and entries, and leaves the pressed button alive to
    // get its click.
    if (!built || built->editing != next.editing || built->base != next.base || built->pick != next.pick ||
        built->destinations != next.destinations) {
        buildEntries(*memo, *base, next.editing, next.pick);
    }
}

void FlightMemoEditPage::buildHeader()
{
    replaceIn(_header, new FlightMemoEditHeader(_container, [this] { writeRemark(); }));
}

// Entry 0 is the departure and goes to the base row; the list starts at entry 1. For [base, A, B]
// the items are base to A and A to B, followed by the empty row with index 3.
void FlightMemoEditPage::buildEntries(const ApiFlightMemo &memo, const Location &base, bool editing,
                                      std::optional<qsizetype> editingIndex)
{
    // An empty memo shows the base as its departure without storing it; editDeparture(), addBase()
    // or takePick() add it when needed.
    const Destination departure = memo.destinations.isEmpty() ? baseEntry(base) : memo.destinations.at(0);
    auto *baseRow = new QWidget;
    auto *row = new QHBoxLayout(baseRow);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(AppStyle::kMapPanelLabel.label(u"基地："_s));
    QPushButton *departureName = linkButton(departure.rendezvousPointName, kBaseNameWidth);
    departureName->setObjectName(u"departureName"_s);
    // Captured by value, as `memo` refers to a local of refresh() that is gone by the time of a
    // click.
    connect(departureName, &QPushButton::clicked, this, [this, departure] {
        _container.read(flightMemoPanelNotifierProvider)->showOnMap(departure.latitude, departure.longitude);
    });
    row->addWidget(departureName);
    row->addStretch();
    if (editing) {
        QPushButton *edit = textButton(u"編集"_s);
        edit->setObjectName(u"editDeparture"_s);
        connect(edit, &QPushButton::clicked, this, [this] {
            writeRemark();
            _container.read(flightMemoPanelNotifierProvider)->editDeparture();
        });
        QPushButton *restore = textButton(u"戻す"_s);
        restore->setObjectName(u"restoreDeparture"_s);
        restore->setEnabled(departureDiffersFromBase(memo, base));
        connect(restore, &QPushButton::clicked, this, [this] {
            writeRemark();
            _container.read(flightMemoPanelNotifierProvider)->restoreDeparture();
        });
        row->addWidget(edit);
        row->addWidget(restore);
    }
    replaceIn(_baseRow, baseRow);

    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(16, 0, 16, 16);
    items->setSpacing(0);
    const qsizetype length = memo.destinations.size();
    for (qsizetype i = 1; i < length; ++i) {
        // The predecessor goes along because a leg runs between two entries. An empty
        // `editingIndex` equals no index, so without a pick no row is marked. No item is the last,
        // as the empty row follows.
        items->addWidget(new DestinationItem(_container, i, memo.destinations.at(i), memo.destinations.at(i - 1),
                                             base.flightSpeed,
                                             {.editing = editing, .picking = editingIndex == i, .lastOfList = false}));
    }
    // For an empty memo the index is 1, not 0, since 0 is kept for the departure.
    items->addWidget(new EmptyDestinationItem(_container, std::max<qsizetype>(length, 1), editing, editingIndex,
                                              baseIsAddable(base)));
    items->addStretch();
    // setWidget() would delete the previous list on the spot, perhaps during a click inside it;
    // taking it out first lets it be deleted later.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(list);
}

} // namespace hv
