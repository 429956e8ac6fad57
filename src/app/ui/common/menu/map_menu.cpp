/*
 * Draws the narrow rail and places its entries by fixed coordinates, without a layout. showEntries
 * rebuilds the column when the login user changes, finds the selected entry and ends with
 * enableSync, which also runs alone when the online state changes. A selection shows in two
 * places: the entry draws itself in the selection colour, and the rail paints a marker for it.
 * showEntries sets the role, the selection and the sync entry that enableSync and paintEvent work
 * with.
 */
#include "ui/common/menu/map_menu.h"

#include <QPainter>
#include <QPainterPath>

#include "common/constant/hovanta_icons.h"
#include "state/connectivity_state.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/map_menu_network_status_item.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The icon box of an entry, centred across it, and the label below.
constexpr QSize kMapMenuBox(56, 32);
constexpr int kBoxTop = 8;
constexpr qreal kBoxRadius = 16;
constexpr int kMapMenuLabelGap = 4;
constexpr int kMapMenuLabelHeight = 20;

// The rail from the top: the menu button, then the entries.
constexpr int kMapMenuTop = 16;
constexpr int kLeadingHeight = 48;
// Entry n, counted from 0, starts at 88 + 72 * n, so the third one covers 232 to 304.
constexpr int kEntriesTop = 88;
constexpr int kEntryHeight = 72;
constexpr int kMapMenuIconSize = 24;
constexpr int kMapMenuSearchIconSize = 35;
constexpr int kStatusLeft = 16;
constexpr int kStatusBottom = 32;

// The marker's corners around its origin, and its corner radius.
constexpr QPointF kIndicatorTopLeft(-18, -6);
// With the top left corner this makes a bar 12 wide and 64 high.
constexpr QPointF kIndicatorBottomRight(-6, 58);
constexpr qreal kIndicatorRadius = 4;

} // namespace

MapMenuEntry::MapMenuEntry(char16_t icon, int iconSize, const QString &label, QWidget *parent)
    : InkButton(parent), _icon(icon), _iconSize(iconSize)
{
    setText(label);
    setFont(AppStyle::kRailLabel.font());
    setContentColour(AppStyle::kMenuText);
}

MapMenuEntry::~MapMenuEntry() = default;

// The icon is made in a given colour, so a new colour needs a new icon; the label picks up _colour
// at the next paint.
void MapMenuEntry::setContentColour(const QColor &colour)
{
    _colour = colour;
    _drawnIcon = HovantaIcons::icon(_icon, _iconSize, colour);
    update();
}

QRect MapMenuEntry::indicatorBox() const
{
    // The extended menu's close button, 56 x 48, gets its box at x = (56 - 56) / 2 = 0, from y = 8
    // to 40.
    return {QPoint((width() - kMapMenuBox.width()) / 2, kBoxTop), kMapMenuBox};
}

void MapMenuEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = indicatorBox();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(box), kBoxRadius, kBoxRadius);
    paintInk(painter, shape, AppStyle::kMenuText);

    const QSize iconSize(_iconSize, _iconSize);
    // For a box at (0, 8), center() is (27, 23): a 24 icon starts at (15, 11). The 35 search icon
    // starts at (10, 6) and reaches slightly past the box, which is 32 high.
    const QRect iconArea(box.center() - QPoint(_iconSize / 2, _iconSize / 2), iconSize);
    painter.drawPixmap(iconArea, _drawnIcon.pixmap(iconSize, devicePixelRatioF()));
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(_colour);
        // bottom() is the last row inside the box, hence the + 1: the box ends at 40, and the gap
        // of 4 puts the label at 44 to 64, within the entry's 72.
        const QRect labelArea(0, box.bottom() + 1 + kMapMenuLabelGap, width(), kMapMenuLabelHeight);
        painter.drawText(labelArea, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}

QRectF MenuIndicator::rect(QPointF origin)
{
    return {origin + kIndicatorTopLeft, origin + kIndicatorBottomRight};
}

void MenuIndicator::paint(QPainter &painter, QPointF origin)
{
    // The caller gets its pen, brush and render hints back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kMenuSelection);
    painter.drawRoundedRect(rect(origin), kIndicatorRadius, kIndicatorRadius);
    painter.restore();
}

MapMenu::MapMenu(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _state(container.read(menuStateProvider)),
      _status(new MapMenuNetworkStatusItem(container, this))
{
    setObjectName(u"mapMenu"_s);
    setFixedWidth(kWidth);
    _notifierLink = container.listen(menuNotifierProvider, [](const auto &, const auto &) {});
    _notifier = container.read(menuNotifierProvider);

    auto *extend = new MapMenuEntry(HovantaIcons::openMenu, kMapMenuIconSize, QString(), this);
    extend->setObjectName(u"openExtendedMenu"_s);
    extend->setGeometry(0, kMapMenuTop, kWidth, kLeadingHeight);
    connect(extend, &QAbstractButton::clicked, this, [this] { _notifier->openExtended(); });

    _user = container.listen(loginUserProvider, [this](const auto &, const auto &) { showEntries(); });
    _online = container.listen(onlineStateProvider, [this](bool, bool) { enableSync(); });
    showEntries();
}

MapMenu::~MapMenu() = default;

void MapMenu::showEntries()
{
    for (MapMenuEntry *entry : std::as_const(_entries)) {
        entry->hide();
        entry->deleteLater(); // it may be the one whose tap got here
    }
    _entries.clear();
    const std::shared_ptr<User> user = _container.read(loginUserProvider);
    // With no login user the rail is built for the general role.
    _role = user ? user->authority() : UserRole::general;

    const auto add = [this](char16_t icon, int iconSize, const QString &label, const QString &name) {
        auto *entry = new MapMenuEntry(icon, iconSize, label, this);
        entry->setObjectName(name);
        // The entry is not in the list yet, so the size is its index. Without the flight memo
        // entry the sync is at index 1 and starts at 160 instead of 232.
        entry->setGeometry(0, kEntriesTop + int(_entries.size()) * kEntryHeight, kWidth, kEntryHeight);
        // A child added to a parent that is already visible stays hidden until it is shown, as
        // happens when a user change rebuilds the rail.
        entry->show();
        _entries.append(entry);
        return entry;
    };
    MapMenuEntry *search = add(HovantaIcons::search, kMapMenuSearchIconSize, u"検索"_s, u"searchMenu"_s);
    connect(search, &QAbstractButton::clicked, this, [this] { _notifier->tapSearch(); });
    if (railHasFlightMemo(_role)) {
        MapMenuEntry *flightMemo = add(HovantaIcons::flightMemo, kMapMenuIconSize, u"運航管理"_s, u"flightMemoMenu"_s);
        connect(flightMemo, &QAbstractButton::clicked, this, [this] { _notifier->tapFlightMemo(); });
    }
    _sync = add(HovantaIcons::syncData, kMapMenuIconSize, u"データ同期"_s, u"syncDataMenu"_s);
    connect(_sync, &QAbstractButton::clicked, this, [this] { _notifier->syncFromRail(this); });

    // The index must refer to the entries in the order just added, which depends on the same role;
    // at() needs a valid position.
    _selected = railSelectedIndex(_state, _role);
    if (_selected) {
        _entries.at(*_selected)->setContentColour(AppStyle::kMenuSelection);
    }
    // The sync entry is new after each rebuild, so its enabled state and colour have to be applied
    // again.
    enableSync();
    update();
}

// An emergency user gets no sync even when online. A disabled entry keeps its place in _entries,
// so the selected index stays valid.
void MapMenu::enableSync()
{
    const bool enabled = _role != UserRole::emergency && _container.read(onlineStateProvider);
    _sync->setEnabled(enabled);
    // Qt's disabled look would grey the entry; the rail hides it instead.
    _sync->setContentColour(enabled ? AppStyle::kMenuText : AppStyle::kMenuBackground);
}

void MapMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Comes before the move, which uses the resulting height: in a rail 800 high, an item 24 high
    // goes to y = 800 - 32 - 24 = 744.
    _status->adjustSize();
    _status->move(kStatusLeft, height() - kStatusBottom - _status->height());
}

void MapMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppStyle::kMenuBackground);
    if (_selected) {
        const MapMenuEntry *entry = _entries.at(*_selected);
        // The entry's position is in rail coordinates and its box in entry coordinates, so their
        // sum is the origin in the rail. For the first entry that is y = 88 + 8 = 96, and the
        // marker runs from 90 to 154.
        MenuIndicator::paint(painter, entry->pos() + entry->indicatorBox().topLeft());
    }
}

} // namespace hv
