#pragma once

#include <QMap>
#include <QString>

namespace hv {

struct Auth;

using ScreenEventParameters = QMap<QString, QString>;

// The moments at which the program reports usage. Each assembles its parameters and hands them back; nothing
// is recorded, written or sent anywhere.

// "app_version": appVersion() followed by appBuildNumber() in parentheses, as 1.3.0(62371).
ScreenEventParameters sendEventAppOpen();
// "company_id" and "role" of the login, each "" when absent; nothing else of the Auth, least of all its token.
ScreenEventParameters sendEventLogin(const Auth &auth);
// "menu_mode": "extendedMenu" from the extended side menu, "notExtendedMenu" from the collapsed one.
ScreenEventParameters sendEventSyncData(bool isExtendedMenu = true);
// "input_mode": "text" for a typed coordinate, "dropdown" for one chosen from the lists.
ScreenEventParameters sendEventSearchCoordinate(bool isTextInput);

} // namespace hv
