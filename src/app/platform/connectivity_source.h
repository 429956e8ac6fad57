#pragma once

#include <functional>

#include <QList>
#include <QObject>

namespace hv {

// The kind of network the machine reaches; none means no connection.
enum class ConnectivityResult { none, wifi, ethernet, mobile, other };

// Connectivity events: each event lists the current results, the main one first.
class ConnectivitySource : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivitySource)

public:
    using Listener = std::function<void(const QList<ConnectivityResult> &)>;

    // Never empty.
    virtual QList<ConnectivityResult> current() const = 0;

    // The first event is the current state, delivered on the next event-loop turn: platforms send nothing for
    // a network that never changes. Every change follows while the connection and the context live; disconnect
    // the returned connection to end the subscription.
    QMetaObject::Connection subscribe(QObject *context, Listener listener);

signals:
    void changed(const QList<ConnectivityResult> &results);

protected:
    explicit ConnectivitySource(QObject *parent = nullptr);
};

} // namespace hv
