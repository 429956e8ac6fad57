/*
 * Puts a menu column beside a management screen and leaves for the home when the back entry is
 * tapped or the session ends. The constructor builds the column, then subscribes to the menus,
 * whose changes rebuild the entries, and to the session. Actions go through the MenuNotifier, with
 * this frame as the widget they start from. unhook ends the interest in the session, so the frame
 * handles its end at most once, and not after leaving by a tap or losing its route.
 */
#include "ui/common/menu/row_menu_bar.h"

#include <utility>

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "state/session_state_notifier.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/logout_menu_button.h"
#include "ui/common/menu/main_menu_item.h"
#include "ui/common/menu/menu_column.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/menus_provider.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRowMenuBarColumnWidth = 248;

} // namespace

RowMenuBar::RowMenuBar(ProviderContainer &container, QWidget *child, QString title, QWidget *parent)
    : QWidget(parent), _container(container), _title(std::move(title)), _column(new QWidget)
{
    setObjectName(u"rowMenuBar"_s);
    // The provider is autoDispose, so this listener, though it does nothing, is there to hold it
    // while the frame exists.
    _notifierLink = container.listen(menuNotifierProvider, [](const auto &, const auto &) {});
    _notifier = container.read(menuNotifierProvider);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _column->setObjectName(u"rowMenuColumn"_s);
    _column->setFixedWidth(kRowMenuBarColumnWidth);
    const MenuColumn column = layOutMenuColumn(_column);
    _entries = column.entries;
    auto *back = new MainMenuItem(
        HovantaIcons::backToMain, u"メイン画面に戻る"_s, [this] { leaveForHome(); }, _title);
    back->setObjectName(u"backToMainMenu"_s);
    column.foot->addWidget(back);
    column.foot->addWidget(new LogoutMenuButton(container));

    row->addWidget(_column);
    // Only the content has a stretch factor, so it takes all width beyond the column's fixed 248
    // px.
    row->addWidget(child, 1);

    _menus = container.listen(menusProvider,
                              [this](const QList<MenuTitle> &, const QList<MenuTitle> &next) { showEntries(next); });
    showEntries(container.read(menusProvider));
    _session = container.listen(sessionStateProvider,
                                [this](const std::shared_ptr<const Auth> &prev,
                                       const std::shared_ptr<const Auth> &next) { onSessionChanged(prev, next); });
}

RowMenuBar::~RowMenuBar() = default;

RowMenuBar *RowMenuBar::frame(QWidget *page, ProviderContainer &container, QWidget *child, QString title)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new RowMenuBar(container, child, std::move(title));
    layout->addWidget(bar);
    return bar;
}

void RowMenuBar::showEntries(const QList<MenuTitle> &menus)
{
    // takeAt returns null once the layout is empty, which ends the loop. A taken item belongs to
    // the caller, and deleting it does not delete its widget, so the two are disposed of
    // separately.
    while (QLayoutItem *item = _entries->takeAt(0)) {
        if (QWidget *entry = item->widget()) {
            // Deletion waits for the event loop, so without hide the old entry would stay visible
            // among the new ones until then.
            entry->hide();
            entry->deleteLater(); // it may be the one whose tap got here
        }
        delete item;
    }
    for (const MenuTitle title : menus) {
        std::function<void()> action = [this, title] { _notifier->openScreen(this, title); };
        // syncData has no screen to open, so its entry starts the update instead.
        if (title == MenuTitle::syncData) {
            action = [this] { _notifier->syncFromRowMenu(this); };
        }
        auto *entry = new MainMenuItem(icon(title), label(title).toString(), std::move(action), _title);
        entry->setObjectName(enumName(title) + u"MenuItem"_s);
        _entries->addWidget(entry);
    }
}

// Acts only on a change from a session to none: a sign-in (null to A) and a replaced session (A to
// B) both return early.
void RowMenuBar::onSessionChanged(const std::shared_ptr<const Auth> &prev, const std::shared_ptr<const Auth> &next)
{
    if (!prev || next || !_hooked) {
        return; // only the end of a session concerns this frame
    }
    // Unhooked before sessionEnded, so nothing which that call sets off can lead back in here.
    unhook();
    _notifier->sessionEnded();
    // After the session's other listeners have heard of the end; the new home listens to the session too.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // When the queued call runs, the frame may no longer be on a route, and then there is
            // nothing to leave. If the frame is destroyed earlier, Qt drops the call, since `this`
            // is its context object.
            const Navigator *navigator = Navigator::of(this);
            if (navigator && !navigator->routeOf(this).isNull()) {
                _notifier->backToMain(this);
            }
        },
        Qt::QueuedConnection);
}

void RowMenuBar::leaveForHome()
{
    // Unhooked first, so a session that ends during the move does not open a second home.
    unhook();
    _notifier->backToMain(this);
}

void RowMenuBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A false result leaves the next show event to try again; once it is true, no second watch is
    // set.
    if (!_watchingRoute) {
        _watchingRoute = Navigator::whenRouteRemoved(this, [this] { unhook(); });
    }
}

// Can run more than once, for example on a tap and again when the route is removed.
void RowMenuBar::unhook()
{
    _hooked = false;
    _session.close();
}

void RowMenuBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // White goes over the whole frame first; in the reverse order it would cover the column's
    // background.
    painter.fillRect(rect(), AppStyle::kWhite);
    painter.fillRect(_column->geometry(), AppStyle::kMenuBackground);
}

} // namespace hv
