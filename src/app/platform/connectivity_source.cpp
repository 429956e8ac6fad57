#include "platform/connectivity_source.h"

#include <QPointer>

namespace hv {

ConnectivitySource::ConnectivitySource(QObject *parent) : QObject(parent) {}

QMetaObject::Connection ConnectivitySource::subscribe(QObject *context, Listener listener)
{
    const QMetaObject::Connection connection = connect(this, &ConnectivitySource::changed, context, listener);
    QMetaObject::invokeMethod(
        context,
        [source = QPointer<ConnectivitySource>(this), connection, listener = std::move(listener)] {
            // A connection reads false once disconnected, so an early unsubscribe drops the first event too.
            if (source && connection) {
                listener(source->current());
            }
        },
        Qt::QueuedConnection);
    return connection;
}

} // namespace hv
