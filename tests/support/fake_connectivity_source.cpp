/*
 * Stores the results before emitting them, so a slot that reads current() already gets the new
 * list.
 */
#include "support/fake_connectivity_source.h"

namespace hv::test {

FakeConnectivitySource::FakeConnectivitySource(QList<ConnectivityResult> initial, QObject *parent)
    : ConnectivitySource(parent), _current(std::move(initial))
{}

void FakeConnectivitySource::change(const QList<ConnectivityResult> &results)
{
    _current = results;
    emit changed(_current);
}

} // namespace hv::test
