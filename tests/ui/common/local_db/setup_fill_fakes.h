#pragma once

// The fake server of the first-fill tests: repositories that answer from `server` and record what they were
// asked. Its coroutines compile in setup_fill_fakes.cpp, apart from the test's own unit.

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QStringList>

#include "platform/http/transport_error.h"
#include "state/provider.h"
#include "support/flight_memo_repository_fake.h"
#include "support/gate.h"

namespace setup_fill_fakes {

using hv::TransportErrorKind;
using hv::test::Gate;

// What the fake server answers, and what it was asked. A step whose failure is set fails with it.
struct Server {
    QList<std::optional<qint64>> town1NextPages{std::nullopt};
    qint64 holdTown1Page = 0; // that page's reply waits for town1Hold
    Gate town1Hold;
    QList<qint64> town1Pages, town2Pages;
    int prefectureRequests = 0;
    int rendezvousPointRequests = 0;
    QStringList urlList;
    bool syncUrlFails = false;
    std::optional<TransportErrorKind> rendezvousPointFailure, cautionFailure;
    Gate rendezvousPointHold;
    // The memo server behind the real memo store.
    std::shared_ptr<hv::test::FakeFlightMemoRepository> flightMemos =
        std::make_shared<hv::test::FakeFlightMemoRepository>();
    bool usersSynced = true;
    int userFetches = 0;
    bool attachment = false;  // one reference file on the rendezvous point
    QList<qint64> deletedIds; // named as deleted by the rendezvous-point, caution and base lists
    Gate attachmentHold;
    QStringList downloads;
};
// The server the fakes answer from; a test sets it for its run.
extern Server *server;

// The repository and service providers overridden with fakes of `server`.
std::vector<hv::ProviderOverride> fakeServer();

} // namespace setup_fill_fakes
