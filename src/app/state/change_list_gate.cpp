/*
 * Gives each key its own lane and wraps the lane's guard in a pull, with the lane name doubling as
 * the preference key. Owning the guard is what makes a pull usable: advancing moves it into the
 * write, and reading or advancing afterwards throws.
 */
#include "state/change_list_gate.h"

#include <stdexcept>
#include <utility>

#include "state/shared_preference.h"

namespace hv {

namespace {

// Owns the turn until the write has ended.
QCoro::Task<void> storeAndRelease(FifoGuard turn, QString value)
{
    co_await SharedPreference::setString(turn.lane(), std::move(value));
}

} // namespace

ChangeListPull::ChangeListPull(FifoGuard turn) : _turn(std::move(turn)) {}
ChangeListPull::ChangeListPull(ChangeListPull &&other) noexcept = default;
ChangeListPull &ChangeListPull::operator=(ChangeListPull &&other) noexcept = default;
ChangeListPull::~ChangeListPull() = default;

const QString &ChangeListPull::key() const
{
    // Static because the function returns a reference.
    static const QString none;
    return _turn.ownsTurn() ? _turn.lane() : none;
}

std::optional<QString> ChangeListPull::storedChangeTime() const
{
    if (!_turn.ownsTurn()) {
        throw std::logic_error("the change-list pull has ended");
    }
    return SharedPreference::getString(_turn.lane());
}

// Not a coroutine itself, so the check throws at the call, and the turn leaves this pull before
// the task is awaited.
QCoro::Task<void> ChangeListPull::advance(std::optional<QString> latestUpdatedAt)
{
    if (!_turn.ownsTurn()) {
        throw std::logic_error("the change-list pull has ended");
    }
    return storeAndRelease(std::move(_turn), latestUpdatedAt.value_or(QString()));
}

ChangeListGate::ChangeListGate() = default;

ChangeListGate::~ChangeListGate() = default;

QCoro::Task<ChangeListPull> ChangeListGate::acquire(QStringView key)
{
    // Copied before the wait, so the characters behind the view need not last until the turn
    // comes.
    QString lane = key.toString();
    FifoGuard turn = co_await _lanes.acquire(std::move(lane));
    co_return ChangeListPull(std::move(turn));
}

} // namespace hv
