#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/util/log.h"
#include "state/async_value.h"
#include "state/change_list_gate.h"
#include "state/notifier.h"
#include "state/result.h"
#include "state/server_answer.h"

namespace hv {

// Brings the records of one kind changed on the server into the local database at once, after a change made
// on a screen, without waiting for the periodic update. Its state is the last change list: loading while a
// pull runs, then the list, or the error of a failed request, an unreadable reply or a failed store.
//
// pull() waits for the change time's turn (another pull or the update may hold it), asks for the changes since
// the stored time ("" when none is stored), hands the reply to store(), and only then stores the reply's change
// time. A failed request stores nothing; a store() that throws or answers false leaves the change time as it
// was, so the next pull asks for the same changes. The kind supplies the request and the store:
//
//   class CautionDiffNotifier final : public ChangeListNotifier<ApiCautions> { ... };
template <class Reply>
class ChangeListNotifier : public Notifier<AsyncValue<std::optional<Reply>>>
{
public:
    using State = AsyncValue<std::optional<Reply>>;

protected:
    ChangeListNotifier(Ref ref, QString changeTimeKey)
        : Notifier<State>(State()), _ref(std::move(ref)), _changeTimeKey(std::move(changeTimeKey))
    {}

    // The changes since `updatedAt`. Gets the Ref as an argument: it outlives the notifier while the call runs.
    virtual QCoro::Task<Result<Reply>> fetchChanges(Ref ref, QString updatedAt) = 0;
    // Writes the changes and brings what hangs on them in step. True when the change time may move on; throws
    // when it failed, which keeps the change time too.
    virtual QCoro::Task<bool> store(Ref ref, Reply reply) = 0;

    QCoro::Task<> pull()
    {
        const QPointer<QObject> self(this);
        // A copy: it tells whether the provider still lives after this notifier is gone.
        const Ref ref = _ref;
        const QString key = _changeTimeKey;
        this->setState(this->state().reloading());

        const std::shared_ptr<ChangeListGate> gate = ref.read(changeListGateProvider);
        ChangeListPull turn = co_await gate->acquire(key);
        if (!self || !ref.mounted()) {
            co_return;
        }
        const QString updatedAt = turn.storedChangeTime().value_or(QString());
        QCoro::Task<Result<Reply>> call = fetchChanges(ref, updatedAt);
        const ServerAnswer<Reply> answer = co_await answerOf(std::move(call));
        if (!self || !ref.mounted()) {
            co_return;
        }
        if (!answer.reply()) {
            this->setState(this->state().failed(answer.error()));
            co_return;
        }
        const Reply reply = *answer.reply();
        this->setState(State::data(reply));
        bool stored = false;
        try {
            QCoro::Task<bool> storing = store(ref, reply);
            stored = co_await std::move(storing);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            log.error(error);
            if (self && ref.mounted()) {
                this->setState(this->state().failed(error));
            }
            co_return;
        }
        if (!stored || !ref.mounted()) {
            co_return;
        }
        co_await turn.advance(reply.latestUpdatedAt);
    }

    [[nodiscard]] const Ref &ref() const { return _ref; }

private:
    Ref _ref;
    QString _changeTimeKey;
};

} // namespace hv
