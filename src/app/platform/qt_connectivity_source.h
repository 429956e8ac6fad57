#pragma once

#include <QNetworkInformation>

#include "platform/connectivity_source.h"

namespace hv {

// Connectivity from QNetworkInformation: the platform's default backend, else the glib one (which needs no
// system bus). Without any backend the machine counts as connected.
//
// On Linux the default backend (NetworkManager) talks D-Bus through QtDBus, while the glib one sets up GLib's
// D-Bus types, as the keychain's thread does on its first read: two threads doing that at once can deadlock.
// So start-up loads the default backend while the keychain answers and the source, which falls back to glib,
// only once the token is in.
class QtConnectivitySource final : public ConnectivitySource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtConnectivitySource)

public:
    explicit QtConnectivitySource(QObject *parent = nullptr);

    // Loads the platform's default backend; tried once per process, later calls return the first answer.
    static bool loadDefaultBackend();

    QList<ConnectivityResult> current() const override;

    static ConnectivityResult resultOf(QNetworkInformation::Reachability reachability,
                                       QNetworkInformation::TransportMedium medium);

private:
    void notify();

    QNetworkInformation *_information = nullptr;
};

} // namespace hv
