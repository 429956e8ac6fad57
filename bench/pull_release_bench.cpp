// The longest stall of the UI event loop during one pull of a large rendezvous-point change list, from its request
// to the release of the list: fetched from the development server, stored as the update stores it (over the stored
// records, then the attachment passes) and released as the program releases it, at the pull's end. The first round
// fills an empty store, the later ones replace every stored point, as the update after many changes does. Against
// one 16 ms frame, or the control's stall when the machine stalls longer: a thread of the same process that only
// sleeps, measured over the same span, shows what the machine alone costs at the same moments.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "bench_support.h"
#include "model/entity/operational_schemas.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/pulled_changes.h"
#include "platform/http/server_origins.h"
#include "platform/system_clock.h"
#include "state/app_directory_provider.h"
#include "state/change_list_gate.h"
#include "state/provider_container.h"
#include "state/token_storage.h"
#include "support/app_fixture.h"
#include "support/await_provider.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace hv;
using namespace hv::bench;

constexpr int kPoints = 200000;
constexpr int kRounds = 3;
constexpr double kFrameMs = 16.0;

QCoro::Task<> pullOnce(QPointer<ProviderContainer> container, std::shared_ptr<LocalDb> database)
{
    const std::shared_ptr<ChangeListGate> gate = container->read(changeListGateProvider);
    ChangeListPull turn = co_await gate->acquire(RendezvousPointPull::kChangeTimeKey);
    QCoro::Task<> pulling =
        pullForEveryOwner<RendezvousPointPull>(std::move(container), std::move(database), std::nullopt, std::move(turn),
                                               std::nullopt, PulledListTarget::storedRecords);
    co_await std::move(pulling);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    DevServerProcess server({u"--rp-count"_s, QString::number(kPoints), u"--rp-files"_s, u"0"_s});
    ServerOrigins::use(server.gateway, server.authServer);
    // The server makes its points on first use.
    const std::shared_ptr<const Auth> session = login(HttpLimits{10s, 10s, 10min});

    test::AppFixture profile;
    // The fixture puts the origins back when it ends.
    ServerOrigins::use(server.gateway, server.authServer);
    wait(completed(TokenStorage::write(*session->accessToken)));
    SystemClock clock;
    ProviderContainer container(clock, {directoriesProvider.overrideWithValue(
                                           std::static_pointer_cast<const Directories>(profile.directories()))});
    const std::shared_ptr<LocalDb> db = test::awaitProvider(container, isarProvider);

    StallMeter stall;
    SleeperStall control;
    std::vector<double> stallMs;
    std::vector<double> controlMs;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        control.start();
        stall.start();
        wait(completed(pullOnce(&container, db)));
        stallMs.push_back(stall.stop());
        controlMs.push_back(control.stop());
        const qint64 stored =
            wait(db->read([](ReadTxn &txn) { return txn.collection(rendezvousPointSchema()).count(); }));
        std::printf("round %d: %.0fms, longest stall %.1fms (control %.1fms), %lld points stored\n", round + 1,
                    static_cast<double>(timer.nsecsElapsed()) / 1e6, stallMs.back(), controlMs.back(),
                    static_cast<long long>(stored));
        if (stored != kPoints) {
            fail(u"the store holds %1 points instead of %2"_s.arg(stored).arg(kPoints));
        }
    }
    wait(completed(db->close()));

    const double stallMedian = median(stallMs);
    const double controlMedian = median(controlMs);
    std::printf("points: %d\n", kPoints);
    std::printf("bench: pull-release-ui-stall project=%.1fms control=%.1fms baseline=%.0fms ratio=%.2f\n", stallMedian,
                controlMedian, kFrameMs, stallMedian / std::max(kFrameMs, controlMedian));
    return 0;
}
