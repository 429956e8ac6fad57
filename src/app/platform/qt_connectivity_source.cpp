/*
 * Maps Qt's reachability and transport medium to one ConnectivityResult. The constructor loads a
 * backend first, because the shared instance it then keeps exists only once one is loaded. Both
 * change signals lead to the same slot, which works the answer out afresh through the same path as
 * a direct query.
 */
#include "platform/qt_connectivity_source.h"

namespace hv {

QtConnectivitySource::QtConnectivitySource(QObject *parent) : ConnectivitySource(parent)
{
    if (!loadDefaultBackend()) {
        QNetworkInformation::loadBackendByName(u"glib");
    }
    // Null when neither backend loaded. Qt owns the object, so it is never deleted here.
    _information = QNetworkInformation::instance();
    if (_information) {
        connect(_information, &QNetworkInformation::reachabilityChanged, this, &QtConnectivitySource::notify);
        connect(_information, &QNetworkInformation::transportMediumChanged, this, &QtConnectivitySource::notify);
    }
}

bool QtConnectivitySource::loadDefaultBackend()
{
    // A failed attempt costs milliseconds of plugin loading and bus connection: it is not repeated.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    return loaded;
}

QList<ConnectivityResult> QtConnectivitySource::current() const
{
    if (!_information) {
        return {ConnectivityResult::other};
    }
    return {resultOf(_information->reachability(), _information->transportMedium())};
}

ConnectivityResult QtConnectivitySource::resultOf(QNetworkInformation::Reachability reachability,
                                                  QNetworkInformation::TransportMedium medium)
{
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Checked before the medium, so a disconnected machine gives none even while the medium still
    // reads WiFi.
    if (reachability == Reachability::Disconnected) {
        return ConnectivityResult::none;
    }
    // A backend that cannot tell must not keep the program offline.
    if (reachability == Reachability::Unknown) {
        return ConnectivityResult::other;
    }
    switch (medium) {
    case Medium::WiFi:
        return ConnectivityResult::wifi;
    case Medium::Ethernet:
        return ConnectivityResult::ethernet;
    case Medium::Cellular:
        return ConnectivityResult::mobile;
    case Medium::Unknown:
    case Medium::Bluetooth:
        break;
    }
    return ConnectivityResult::other;
}

void QtConnectivitySource::notify()
{
    // Sends the whole current answer, whichever signal fired; a switch that fires both can
    // announce the same result twice.
    emit changed(current());
}

} // namespace hv
