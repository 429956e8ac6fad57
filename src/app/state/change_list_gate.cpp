#include "state/change_list_gate.h"

#include <coroutine>
#include <deque>
#include <stdexcept>
#include <utility>

#include <QHash>

#include "common/util/shared_preference.h"
#include "platform/resume_later.h"

namespace hv {

namespace detail {

// The lanes of the keys in use; a key has a lane while a pull holds its turn.
struct ChangeListLanes {
    // Takes the key's turn when it is free.
    bool tryEnter(const QString &key)
    {
        if (waiting.contains(key)) {
            return false;
        }
        waiting.insert(key, {});
        return true;
    }

    // Hands the turn to the first waiter, on a later event-loop turn so that it never runs inside the
    // releasing pull's destructor; the lane stays taken meanwhile.
    void release(const QString &key)
    {
        const auto lane = waiting.find(key);
        if (lane == waiting.end()) {
            return;
        }
        if (lane->empty()) {
            waiting.erase(lane);
            return;
        }
        const std::coroutine_handle<> next = lane->front();
        lane->pop_front();
        resumeLater({next});
    }

    QHash<QString, std::deque<std::coroutine_handle<>>> waiting;
};

struct ChangeListTurn {
    ChangeListTurn(std::shared_ptr<ChangeListLanes> owner, QString lane) : lanes(std::move(owner)), key(std::move(lane))
    {}
    ~ChangeListTurn() { lanes->release(key); }
    Q_DISABLE_COPY_MOVE(ChangeListTurn)

    std::shared_ptr<ChangeListLanes> lanes;
    QString key;
};

} // namespace detail

namespace {

// Named where it is awaited: GCC 12 may destroy a temporary of a co_await expression twice.
struct TurnAwaiter {
    std::shared_ptr<detail::ChangeListLanes> lanes;
    QString key;

    bool await_ready() const { return lanes->tryEnter(key); }
    void await_suspend(std::coroutine_handle<> waiter) const { lanes->waiting[key].push_back(waiter); }
    void await_resume() const {}
};

// Owns the turn until the write has ended.
QCoro::Task<void> storeAndRelease(std::unique_ptr<detail::ChangeListTurn> turn, QString value)
{
    co_await SharedPreference::setString(turn->key, std::move(value));
}

} // namespace

ChangeListPull::ChangeListPull(std::unique_ptr<detail::ChangeListTurn> turn) : _turn(std::move(turn)) {}
ChangeListPull::ChangeListPull(ChangeListPull &&other) noexcept = default;
ChangeListPull &ChangeListPull::operator=(ChangeListPull &&other) noexcept = default;
ChangeListPull::~ChangeListPull() = default;

const QString &ChangeListPull::key() const
{
    static const QString none;
    return _turn ? _turn->key : none;
}

std::optional<QString> ChangeListPull::storedChangeTime() const
{
    if (!_turn) {
        throw std::logic_error("the change-list pull has ended");
    }
    return SharedPreference::getString(_turn->key);
}

QCoro::Task<void> ChangeListPull::advance(std::optional<QString> latestUpdatedAt)
{
    if (!_turn) {
        throw std::logic_error("the change-list pull has ended");
    }
    return storeAndRelease(std::move(_turn), latestUpdatedAt.value_or(QString()));
}

ChangeListGate::ChangeListGate() : _lanes(std::make_shared<detail::ChangeListLanes>()) {}

ChangeListGate::~ChangeListGate() = default;

QCoro::Task<ChangeListPull> ChangeListGate::acquire(QStringView key)
{
    // Copied before the first suspension: neither the gate nor the caller's text need outlive the wait.
    const std::shared_ptr<detail::ChangeListLanes> lanes = _lanes;
    TurnAwaiter turn{lanes, key.toString()};
    co_await turn;
    co_return ChangeListPull(std::make_unique<detail::ChangeListTurn>(lanes, std::move(turn.key)));
}

} // namespace hv
