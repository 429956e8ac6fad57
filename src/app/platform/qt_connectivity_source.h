#pragma once

#include <QNetworkInformation>

#include "platform/connectivity_source.h"

namespace hv {

// Connectivity from QNetworkInformation: the platform's default backend, else the glib one (which needs no
// system bus). Without any backend the machine counts as connected.
class QtConnectivitySource final : public ConnectivitySource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtConnectivitySource)

public:
    explicit QtConnectivitySource(QObject *parent = nullptr);

    QList<ConnectivityResult> current() const override;

    static ConnectivityResult resultOf(QNetworkInformation::Reachability reachability,
                                       QNetworkInformation::TransportMedium medium);

private:
    void notify();

    QNetworkInformation *_information = nullptr;
};

} // namespace hv
