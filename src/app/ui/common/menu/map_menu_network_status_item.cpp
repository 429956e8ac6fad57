/*
 * Shows the connection as an icon above a text and redraws both when the online state changes. The
 * constructor settles whether the user is an emergency user, subscribes to the online state and
 * then draws the first status itself. That first call and the later notifications both end in
 * showStatus, the one place that sets colour, icon and text.
 */
#include "ui/common/menu/map_menu_network_status_item.h"

#include <QLabel>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "common/constant/user_role.h"
#include "state/connectivity_state.h"
#include "ui/common/app_style.h"
#include "ui/common/provider/login_user_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMapMenuNetworkStatusItemIconSize = 24;

} // namespace

MapMenuNetworkStatusItem::MapMenuNetworkStatusItem(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _icon(new QLabel), _text(AppStyle::kNetworkStatus.label(QString()))
{
    setObjectName(u"networkStatus"_s);
    const std::shared_ptr<User> user = container.read(loginUserProvider);
    // With no signed-in user the pointer is null, and the status then follows the connection.
    _emergency = user && user->authority() == UserRole::emergency;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _icon->setFixedSize(kMapMenuNetworkStatusItemIconSize, kMapMenuNetworkStatusItemIconSize);
    column->addWidget(_icon);
    column->addWidget(_text);
    _online = container.listen(onlineStateProvider, [this](bool, bool online) { showStatus(online); });
    showStatus(container.read(onlineStateProvider));
}

MapMenuNetworkStatusItem::~MapMenuNetworkStatusItem() = default;

QString MapMenuNetworkStatusItem::text() const
{
    return _text->text();
}

// For an emergency user the argument has no effect: showStatus(true) still gives the offline mode
// text in kOffline with the wifiOff icon.
void MapMenuNetworkStatusItem::showStatus(bool online)
{
    QString text = u"Online"_s;
    _colour = AppStyle::kOnline;
    if (_emergency) {
        text = u"Offline\n Mode"_s;
    } else if (!online) {
        text = u"Offline"_s;
    }
    if (_emergency || !online) {
        _colour = AppStyle::kOffline;
    }
    // The icon is picked by comparing colours, so kOnline and kOffline must stay different, or
    // wifiOff would never be chosen.
    const char16_t icon = _colour == AppStyle::kOnline ? HovantaIcons::wifi : HovantaIcons::wifiOff;
    _icon->setPixmap(HovantaIcons::icon(icon, kMapMenuNetworkStatusItemIconSize, _colour)
                         .pixmap(QSize(kMapMenuNetworkStatusItemIconSize, kMapMenuNetworkStatusItemIconSize)));
    _text->setText(text);
    TextStyle style = AppStyle::kNetworkStatus;
    style.colour = _colour;
    style.apply(_text);
    // The new text can differ in width and number of lines, so the widget is fitted to it again.
    adjustSize();
}

} // namespace hv
