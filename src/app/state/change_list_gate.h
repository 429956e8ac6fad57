#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include "state/fifo_lock.h"
#include "state/provider.h"

namespace hv {

// One turn on one change-time key, handed out by ChangeListGate. It is held from reading the stored change
// time until advance() has written the new one, or until the pull is dropped, which stores nothing.
class ChangeListPull final
{
public:
    ChangeListPull(ChangeListPull &&other) noexcept;
    ChangeListPull &operator=(ChangeListPull &&other) noexcept;
    ~ChangeListPull();
    Q_DISABLE_COPY(ChangeListPull)

    const QString &key() const;
    // The change time stored under the key, or nothing when none is stored.
    [[nodiscard]] std::optional<QString> storedChangeTime() const;
    // Stores latestUpdatedAt ("" when absent), waits for the write and ends the turn, also when the write
    // fails. A pull advances once.
    [[nodiscard]] QCoro::Task<void> advance(std::optional<QString> latestUpdatedAt);

private:
    friend class ChangeListGate;
    explicit ChangeListPull(FifoGuard turn);

    FifoGuard _turn;
};

// Runs the change-list pulls of one kind one at a time, first come first served, so that an older reply
// never applies after a newer one and never rewinds the stored change time. Pulls of other keys do not
// wait. A pull's caller holds its ChangeListPull from before reading the stored time until it has stored
// the records and called advance. The change times live in SharedPreference under the change-time keys of
// PreferenceKey.
class ChangeListGate final
{
public:
    ChangeListGate();
    ~ChangeListGate();
    Q_DISABLE_COPY_MOVE(ChangeListGate)

    // Waits for the key's turn.
    [[nodiscard]] QCoro::Task<ChangeListPull> acquire(QStringView key);

private:
    FifoLanes _lanes;
};

// One gate for the whole run.
inline constexpr Provider<std::shared_ptr<ChangeListGate>> changeListGateProvider{
    [](Ref) { return std::make_shared<ChangeListGate>(); }};

} // namespace hv
