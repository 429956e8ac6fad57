/*
 * Draws the rows of a memo's route: a numbered pin on a vertical chain line at the left, with
 * name, leg text and edit buttons in a column beside it. Each row is built once from the values
 * handed to its constructor and holds no memo state, so a changed memo is shown by building new
 * rows. Taps and buttons go out through the container to the panel notifier, which shows an entry
 * on the map, starts a pick, adds the base or removes an entry. Both row types share the text
 * column, the grey box and the chain painting, which keeps their lines and pins aligned.
 */
#include "ui/flight_memo/destination_item.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "common/util/log.h"
#include "state/detach.h"
#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/navigator.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/flight_memo/flight_memo_dialogs.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"
#include "ui/flight_memo/flight_memo_parts.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using namespace flight_memo_parts;

constexpr QSize kDestinationItemSize(342, 112);
// Equal to the row height, so the lines of rows stacked without a gap join into one chain; the
// short line ends 12 px above the row's bottom edge.
constexpr int kLine = 112;
constexpr int kShortLine = 100;
constexpr int kChainX = 24;
constexpr int kLineWidth = 4;
constexpr int kDestinationItemPin = 36;
constexpr int kPinTop = 8;
constexpr int kTextLeft = 56;
// 342 - 56 - 8 = 278 px. The 8 is the right margin set in textColumn, so the two have to change
// together.
constexpr int kDestinationItemTextWidth = kDestinationItemSize.width() - kTextLeft - 8;
constexpr TextStyle kLeg{14, QFont::Normal, QColor(0xD6, 0xD6, 0xD6)};
constexpr TextStyle kBadge{12, QFont::Bold, QColor(0x00, 0x85, 0xFF)};
constexpr qreal kBadgeRadius = 10;

// The pin picture, "asset/image/rp_pin.png" drawn from its SVG as the map's markers draw it.
const QByteArray &pinSvg()
{
    // Read once, at the first paint, and kept for the run. A failed open leaves an empty array,
    // and the painter then falls back to a plain disc.
    static const QByteArray svg = [] {
        QFile file(u":/asset/image/rp_pin.svg"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return svg;
}

// The layout is installed on the item, so widgets added to it become the item's children and are
// deleted with it; that is why greyBox can create its label without a parent.
QVBoxLayout *textColumn(QWidget *item)
{
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(kTextLeft, 6, 8, 6);
    column->setSpacing(2);
    return column;
}

QWidget *greyBox(const QString &text)
{
    auto *box = new QLabel(text);
    box->setObjectName(u"pickingBox"_s);
    box->setFixedSize(kDestinationItemTextWidth, 40);
    box->setFont(AppStyle::kMapPanelLabel.font());
    box->setStyleSheet(
        u"QLabel { background: %1; color: white; border-radius: 6px; padding: 0 8px; }"_s.arg(kGreyBox.name()));
    return box;
}

} // namespace

void paintDestinationChain(QWidget *item, const QString &badge, bool roundedTop, int lineLength)
{
    QPainter painter(item);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath line;
    // Centred on kChainX: 4 px wide at x = 24 covers 22 to 26.
    const QRectF bar(kChainX - kLineWidth / 2.0, 0, kLineWidth, lineLength);
    if (roundedTop) {
        // The first row's line starts at the pin's top, y = 8, instead of the row's edge, as no
        // row above it has a line to join. Only the top moves; the bottom stays at lineLength.
        line.addRoundedRect(bar.adjusted(0, kPinTop, 0, 0), kLineWidth / 2.0, kLineWidth / 2.0);
    } else {
        line.addRect(bar);
    }
    painter.fillPath(line, kChain);
    const QRectF pin(kChainX - kDestinationItemPin / 2.0, kPinTop, kDestinationItemPin, kDestinationItemPin);
    // Parsed anew at each paint from the cached bytes; only the file read is saved.
    QSvgRenderer renderer(pinSvg());
    if (renderer.isValid()) {
        renderer.render(&painter, pin);
    } else {
        painter.setBrush(kChain);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(pin);
    }
    // The number on a white disc over the pin's head.
    const QRectF head(pin.center().x() - kBadgeRadius, pin.top() + kDestinationItemPin * 0.4 - kBadgeRadius,
                      2 * kBadgeRadius, 2 * kBadgeRadius);
    // The disc's centre lies 40% down the pin: 8 + 36 * 0.4 = 22.4, with x from 14 to 34. It is
    // painted after the pin, or the pin would cover it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kWhite);
    painter.drawEllipse(head);
    painter.setFont(kBadge.font());
    painter.setPen(kBadge.colour);
    painter.drawText(head, Qt::AlignCenter, badge);
}

// The entry is copied, while the predecessor serves only to make the leg text here. The container
// is held by reference and must outlive the row's use of it.
DestinationItem::DestinationItem(ProviderContainer &container, qsizetype index, const Destination &destination,
                                 const Destination &predecessor, std::optional<qint64> speedKt,
                                 DestinationItemMode mode, QWidget *parent)
    : QWidget(parent), _container(container), _index(index), _destination(destination), _mode(mode)
{
    setObjectName(u"DestinationItem%1"_s.arg(index));
    setFixedSize(kDestinationItemSize);
    setCursor(Qt::PointingHandCursor);
    QVBoxLayout *column = textColumn(this);
    // A picked row has no name button and no edit buttons; outside edit mode it shows the leg text
    // alone.
    if (_mode.picking) {
        if (_mode.editing) {
            column->addWidget(greyBox(destination.rendezvousPointName));
        }
    } else {
        QPushButton *name = linkButton(destination.rendezvousPointName, kDestinationItemTextWidth, 2);
        name->setObjectName(u"destinationName"_s);
        connect(name, &QPushButton::clicked, this, [this] {
            _container.read(flightMemoPanelNotifierProvider)->showOnMap(_destination.latitude, _destination.longitude);
        });
        column->addWidget(name);
    }
    QLabel *leg = kLeg.label(legText(predecessor, destination, speedKt));
    leg->setObjectName(u"legText"_s);
    column->addWidget(leg);
    if (_mode.editing && !_mode.picking) {
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        QPushButton *edit = textButton(u"編集"_s);
        edit->setObjectName(u"editDestination"_s);
        connect(edit, &QPushButton::clicked, this,
                [this] { _container.read(flightMemoPanelNotifierProvider)->pickDestination(_index); });
        QPushButton *remove = textButton(u"削除"_s, AppStyle::kDanger);
        remove->setObjectName(u"removeDestination"_s);
        // The slot cannot wait for the dialog, so the coroutine is detached and may outlast this
        // row.
        connect(remove, &QPushButton::clicked, this, [this] { detach(confirmRemove()); });
        buttons->addWidget(edit);
        buttons->addWidget(remove);
        buttons->addStretch();
        column->addLayout(buttons);
    }
    column->addStretch();
}

DestinationItem::~DestinationItem() = default;

QCoro::Task<> DestinationItem::confirmRemove()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // The item is rebuilt with every change of the memo while the dialog is open: what the answer is for is
    // copied now, and the memo decides whether that entry is still there.
    const QPointer<ProviderContainer> container(&_container);
    const qsizetype index = _index;
    const Destination entry = _destination;
    const RouteOptions options = RouteOptions::dialog().withDismissable(false);
    const std::optional<DialogActionType> action =
        co_await navigator->push<DialogActionType>(new DeleteDestinationDialog(entry), options);
    // A dialog closed without a result gives an empty optional, which differs from delete_ and so
    // removes nothing.
    if (!container || action != DialogActionType::delete_) {
        co_return;
    }
    // Index and copied entry go together: if entry 3 was removed meanwhile, index 3 names the one
    // that moved up, and the comparison keeps that one from being deleted in its place.
    if (!container->read(flightMemoPanelNotifierProvider)->removeEntry(index, entry)) {
        log.info(QStringLiteral("an entry confirmed for deletion had changed; nothing was removed"));
    }
}

void DestinationItem::paintEvent(QPaintEvent *)
{
    paintDestinationChain(this, QString::number(_index), _index == 1, _mode.lastOfList ? kShortLine : kLine);
}

void DestinationItem::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside it does not count as a tap. Clicks
    // on the row's buttons are taken by the buttons and do not arrive here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _container.read(flightMemoPanelNotifierProvider)->showOnMap(_destination.latitude, _destination.longitude);
    }
}

EmptyDestinationItem::EmptyDestinationItem(ProviderContainer &container, qsizetype index, bool editing,
                                           std::optional<qsizetype> editingIndex, bool baseAddable, QWidget *parent)
    : QWidget(parent), _index(index)
{
    setObjectName(u"EmptyDestinationItem"_s);
    setFixedSize(kDestinationItemSize);
    QVBoxLayout *column = textColumn(this);
    // The index equals the number of entries already held, so 24 still leaves room for one more
    // and 25 is full.
    const bool full = index >= kMaxFlightMemoEntries;
    // An empty editingIndex equals no index. While another row is being picked in a memo with
    // room, this slot gets neither box nor dash, just the leg text, and no buttons.
    if (editing && editingIndex == index) {
        column->addWidget(greyBox(QString()));
    } else if (!editing || full) {
        QLabel *dash = AppStyle::kMapPanelLabel.label(u"-"_s);
        dash->setObjectName(u"emptyName"_s);
        column->addWidget(dash);
    }
    column->addWidget(kLeg.label(emptyLegText()));
    if (editing && !editingIndex && !full) {
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        QPushButton *addBase = textButton(u"基地を追加"_s);
        addBase->setObjectName(u"addBase"_s);
        addBase->setEnabled(baseAddable);
        // Appended to the button's own style sheet, since setting a new one alone would drop what
        // textButton put there.
        addBase->setStyleSheet(addBase->styleSheet() +
                               u"QPushButton { border: 1px solid %1; border-radius: 6px; }"
                               "QPushButton:disabled { border-color: %2; }"_s.arg(kChain.name(), kDisabledText.name()));
        connect(addBase, &QPushButton::clicked, this,
                [&container] { container.read(flightMemoPanelNotifierProvider)->addBase(); });
        QPushButton *addDestination = textButton(u"目的地を追加"_s);
        addDestination->setObjectName(u"addDestination"_s);
        // Picking at the index after the last entry means appending. The lambda holds the
        // container by reference and the index by value, and the connection ends with this row.
        connect(addDestination, &QPushButton::clicked, this,
                [&container, index] { container.read(flightMemoPanelNotifierProvider)->pickDestination(index); });
        buttons->addWidget(addBase);
        buttons->addWidget(addDestination);
        buttons->addStretch();
        column->addLayout(buttons);
    }
    column->addStretch();
}

EmptyDestinationItem::~EmptyDestinationItem() = default;

void EmptyDestinationItem::paintEvent(QPaintEvent *)
{
    // Worked out again from the index, the one value the slot keeps; a full memo shows "-" on the
    // pin instead of a number that no entry can take.
    const bool full = _index >= kMaxFlightMemoEntries;
    paintDestinationChain(this, full ? u"-"_s : QString::number(_index), _index == 1, kLine);
}

} // namespace hv
