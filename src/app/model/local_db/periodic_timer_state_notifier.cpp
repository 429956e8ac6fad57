#include "model/local_db/periodic_timer_state_notifier.h"

#include <utility>

#include "common/util/date_formatter.h"
#include "common/util/log.h"
#include "model/local_db/local_db_updater.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "state/local_db_update_flags.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"

using namespace Qt::StringLiterals;

namespace hv {

PeriodicTimerStateNotifier::PeriodicTimerStateNotifier(Ref ref) : Notifier(false), _ref(std::move(ref))
{
    // The subscription ends with this notifier's build, so the listener never outlives it.
    _ref.listen(sessionStateProvider,
                [this](const std::shared_ptr<const Auth> &, const std::shared_ptr<const Auth> &session) {
                    if (!session) {
                        detach(cancel());
                    } else if (!session->accessToken.value_or(QString()).isEmpty()) {
                        detach(execute());
                    }
                });
}

PeriodicTimerStateNotifier::~PeriodicTimerStateNotifier() = default;

QCoro::Task<> PeriodicTimerStateNotifier::execute()
{
    if (_timer) {
        co_return;
    }
    debugPrint(u"Start periodic timer"_s);
    // The timer belongs to this notifier, so its callback never outlives it.
    _timer = _ref.clock().repeating(kPeriod, [this] { detach(fetchLocalDB()); });
    setState(true);
}

QCoro::Task<> PeriodicTimerStateNotifier::cancel()
{
    if (_timer) {
        debugPrint(u"Cancel periodic timer"_s);
        _timer.reset();
    }
    setState(false);
    co_return;
}

QCoro::Task<> PeriodicTimerStateNotifier::fetchLocalDB()
{
    if (!_checkConnected() || !_checkAuthorized() || !_checkTimeDifference() || !_isNotDisplayingUpdateLocalDbPage()) {
        co_return;
    }
    debugPrint(u"fetch time : "_s + DateFormatter::dateStringFromDateTime(_ref.clock().now(), u"yyyy/MM/dd HH:mm:ss"));
    detach(_ref.notifier(updateLocalDbProvider).fetchLocalDb());
}

bool PeriodicTimerStateNotifier::_checkConnected() const
{
    return _ref.read(onlineStateProvider);
}

// An offline session's empty token never passes.
bool PeriodicTimerStateNotifier::_checkAuthorized()
{
    const std::optional<QString> token = TokenStorage::cachedToken();
    return token && !token->isEmpty();
}

// An update started less than the minimum ago, or a stored time in the future, blocks the tick. A stored
// text that does not read as a time counts as absent: the update rewrites it when it starts.
bool PeriodicTimerStateNotifier::_checkTimeDifference() const
{
    const std::optional<QDateTime> updatedAt = SharedPreference::getLocalDbUpdatedAt();
    if (!updatedAt) {
        return true;
    }
    const qint64 wholeMinutes = updatedAt->msecsTo(_ref.clock().now()) / 60000;
    return wholeMinutes >= kMinimumMinutesBetweenUpdates;
}

bool PeriodicTimerStateNotifier::_isNotDisplayingUpdateLocalDbPage() const
{
    return !_ref.read(isDisplayingUpdateLocalDbPageProvider);
}

} // namespace hv
