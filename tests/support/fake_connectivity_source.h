#pragma once

#include "platform/connectivity_source.h"

namespace hv::test {

// Connectivity that a test sets; each change is sent as one event.
class FakeConnectivitySource final : public ConnectivitySource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeConnectivitySource)

public:
    explicit FakeConnectivitySource(QList<ConnectivityResult> initial = {ConnectivityResult::wifi},
                                    QObject *parent = nullptr);

    QList<ConnectivityResult> current() const override { return _current; }

    void change(const QList<ConnectivityResult> &results);

private:
    QList<ConnectivityResult> _current;
};

} // namespace hv::test
