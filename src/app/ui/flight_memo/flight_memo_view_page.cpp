/*
 * Shows one past memo without letting it be edited, and offers its deletion where that is allowed.
 * The page builds its content once, in the constructor, from the memo and the base as they are
 * then; only the header listens to providers and rebuilds its row. Taps on a place name pass its
 * coordinates to the panel's notifier. A deletion runs from the header's button through a dialog
 * to the list notifier, with the header and the container checked again after the dialog.
 */
#include "ui/flight_memo/flight_memo_view_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/destination_item.h"
#include "ui/flight_memo/flight_memo_back_button.h"
#include "ui/flight_memo/flight_memo_dialogs.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/flight_memo/flight_memo_list_notifier.h"
#include "ui/flight_memo/flight_memo_parts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using namespace flight_memo_parts;

constexpr int kFlightMemoViewWidth = 396;
constexpr int kFlightMemoViewNameWidth = 200;
constexpr QSize kDeleteSize(100, 56);

const ButtonStyle &deleteStyle()
{
    // Made on the first call and shared by later ones, so the returned reference stays valid after
    // the call.
    static const ButtonStyle style{AppStyle::kDanger, AppStyle::kDanger, AppStyle::kWhite, 16, kDeleteSize};
    return style;
}

} // namespace

// The header keeps its own copy of the memo, since build() and confirmDeletion() run long after
// the constructor's argument may be gone. The container is only referenced and has to outlive the
// header.
FlightMemoViewHeader::FlightMemoViewHeader(ProviderContainer &container, const FlightMemo &memo, QWidget *parent)
    : QWidget(parent), _container(container), _memo(memo)
{
    setObjectName(u"FlightMemoViewHeader"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    // Either change can alter the base or the permission that build() reads, so the whole row is
    // made again. The row layout has to be installed before the first build(), which fetches it
    // from layout().
    _listening.push_back(container.listen(loginUserProvider, [this](const auto &, const auto &) { build(); }));
    _listening.push_back(container.listen(onlineStateProvider, [this](bool, bool) { build(); }));
    build();
}

FlightMemoViewHeader::~FlightMemoViewHeader() = default;

void FlightMemoViewHeader::build()
{
    auto *row = qobject_cast<QHBoxLayout *>(layout());
    // The old row goes after this turn: a tap inside it may have led here.
    while (QLayoutItem *item = row->takeAt(0)) {
        // takeAt gives up only the layout item; the widget is still a child of the header. It is
        // hidden at once, or the old row would show under the new one until deleteLater takes
        // effect. Layouts nested in the old widgets go with them.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    ProviderContainer &container = _container;
    const std::shared_ptr<Location> base = flightMemoBase(container);
    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(AppStyle::kMapPanelTitle.label(_memo.takeoffDateString()));
    auto *place = new QHBoxLayout;
    place->addWidget(AppStyle::kMapPanelLabel.label(u"拠点名："_s));
    QPushButton *name = linkButton(base ? base->locationName : QString(), kFlightMemoViewNameWidth);
    // Without both coordinates the name is shown, but a tap does nothing. The test asks whether a
    // value is present, so a latitude or longitude of 0 counts as a position. The values are
    // copied, so a tap uses the position of this build.
    if (base && base->latitude && base->longitude) {
        connect(name, &QPushButton::clicked, this, [&container, lat = *base->latitude, lon = *base->longitude] {
            container.read(flightMemoPanelNotifierProvider)->showOnMap(lat, lon);
        });
    }
    place->addWidget(name);
    place->addStretch();
    column->addLayout(place);
    row->addWidget(texts, 1);
    if (flightMemoEditingAllowed(container)) {
        auto *remove = new OutlinedButton(u"削除"_s, deleteStyle(), AppStyle::kDeleteLabel);
        remove->setObjectName(u"deleteFlightMemo"_s);
        connect(remove, &QAbstractButton::clicked, this, [this] { detach(confirmDeletion()); });
        row->addWidget(remove);
    }
}

// Everything needed after the dialog is copied or put under a QPointer before the wait, because
// the header or the container may go while the dialog is open. After the co_await no member may be
// touched before `self` is checked.
QCoro::Task<> FlightMemoViewHeader::confirmDeletion()
{
    const QPointer<FlightMemoViewHeader> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const QPointer<ProviderContainer> container(&_container);
    const qint64 id = _memo.flightMemoId;
    const RouteOptions options = RouteOptions::dialog().withDismissable(false);
    const QStringList dates(_memo.takeoffDateString());
    auto *dialog = new DeleteFlightMemosDialog(dates);
    // The action is empty when the dialog ends without a choice. An empty optional differs from
    // delete_, so that case also leaves the memo alone.
    const std::optional<DialogActionType> action = co_await navigator->push<DialogActionType>(dialog, options);
    if (!self || !container || action != DialogActionType::delete_) {
        co_return;
    }
    // Not awaited: a deletion that succeeds closes the view this header belongs to, and nothing is
    // left to do here afterwards.
    detach(container->read(flightMemoListNotifierProvider)->deleteViewedMemo(id));
}

FlightMemoViewPage::FlightMemoViewPage(ProviderContainer &container, const FlightMemo &memo, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FlightMemoViewPage"_s);
    setFixedWidth(kFlightMemoViewWidth);
    const std::shared_ptr<Location> base = flightMemoBase(container);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 16, 8, 8);
    column->addWidget(new FlightMemoBackButton(container, QString()));
    column->addWidget(new FlightMemoViewHeader(container, memo));

    auto *box = new QVBoxLayout;
    box->setContentsMargins(8, 0, 8, 0);
    box->addWidget(AppStyle::kMapPanelLabel.label(u"備考"_s));
    QPlainTextEdit *remark = remarkField(u"RemarkViewTextField"_s);
    // Disabled, so that the text can neither be changed nor take the focus.
    remark->setEnabled(false);
    remark->setPlainText(memo.remarks);
    box->addWidget(remark);

    std::optional<Destination> departure;
    // The first destination is the departure, not a leg. With no destinations the base stands in
    // for it, and with no base either the name stays empty.
    if (!memo.destinations.isEmpty()) {
        departure = memo.destinations.at(0);
    } else if (base) {
        departure = baseEntry(*base);
    }
    auto *baseRow = new QHBoxLayout;
    baseRow->addWidget(AppStyle::kMapPanelLabel.label(u"基地："_s));
    QPushButton *name = linkButton(departure ? departure->rendezvousPointName : QString(), kFlightMemoViewNameWidth);
    name->setObjectName(u"departureName"_s);
    // A base without coordinates gives a name without a place to show.
    const bool located = departure && (!memo.destinations.isEmpty() || (base && base->latitude && base->longitude));
    // A departure taken from the memo counts as located without a test; only one made from the
    // base needs both coordinates. The lambda copies the point, since `departure` ends with the
    // constructor.
    if (located) {
        connect(name, &QPushButton::clicked, this, [&container, point = *departure] {
            container.read(flightMemoPanelNotifierProvider)->showOnMap(point.latitude, point.longitude);
        });
    } else {
        name->setCursor(Qt::ArrowCursor);
    }
    baseRow->addWidget(name);
    baseRow->addStretch();
    box->addLayout(baseRow);
    column->addLayout(box);

    QScrollArea *scroll = scrollArea(u"DestinationListForView"_s);
    auto *list = new QWidget;
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(8, 0, 8, 8);
    items->setSpacing(0);
    const std::optional<qint64> speed = base ? base->flightSpeed : std::nullopt;
    const qsizetype length = memo.destinations.size();
    // Starts at 1 because each row needs the destination before it. Destinations A, B and C give
    // two rows, B after A and C after B, and the row with i = 2 is the last of the list. None or
    // one destination gives no rows.
    for (qsizetype i = 1; i < length; ++i) {
        items->addWidget(new DestinationItem(container, i, memo.destinations.at(i), memo.destinations.at(i - 1), speed,
                                             {.editing = false, .picking = false, .lastOfList = i == length - 1}));
    }
    // Takes the spare height, as the resizable scroll area stretches a short list and the rows
    // would otherwise spread out.
    items->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

FlightMemoViewPage::~FlightMemoViewPage() = default;

} // namespace hv
