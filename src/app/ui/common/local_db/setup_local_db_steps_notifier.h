#pragma once

// The steps of the first-time fill (setup_local_db_notifier.h), shared by the units that build them: the
// address hierarchy in setup_local_db_address_notifier.cpp, the records in setup_local_db_records_notifier.cpp
// and the run in setup_local_db_notifier.cpp. Each coroutine costs seconds of code generation, so one unit for
// all of them was the slowest of the build.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QDir>
#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/constant/storage_names.h"
#include "common/util/date_time_text.h"
#include "common/util/log.h"
#include "model/local_db/address_update.h"
#include "model/local_db/block1_archive_import.h"
#include "model/local_db/emergency_users_service_provider.h"
#include "model/local_db/flight_memos_service.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/pulled_changes.h"
#include "model/local_db/storage_file_dictionary.h"
#include "model/repository/address_repositories.h"
#include "model/repository/location_group_repository.h"
#include "model/repository/location_repository.h"
#include "platform/clock.h"
#include "platform/http/cancellation_token.h"
#include "platform/release_on_worker.h"
#include "state/app_directory_provider.h"
#include "state/change_announcements.h"
#include "state/change_list_gate.h"
#include "state/detach.h"
#include "state/local_db_run_lock.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "ui/common/local_db/setup_local_db_notifier.h"
#include "ui/common/provider/should_setup_local_db_provider.h"

namespace hv {

namespace detail {

// What one fill shares between its steps. The steps hold it, so it outlives the notifier; they reach the
// container, never the notifier's Ref, which throws once the notifier is disposed.
struct SetupRun {
    CancellationToken cancelToken;
    std::shared_ptr<std::atomic_bool> isCancelled = std::make_shared<std::atomic_bool>(false);
    QPointer<ProviderContainer> container;
    QPointer<SetupLocalDbNotifier> notifier;
    std::shared_ptr<LocalDb> database;
    bool started = false;
    bool cancelRequested = false;
    bool hasError = false;

    bool mounted() const { return notifier && notifier->_ref.mounted(); }
    bool cancelled() const { return isCancelled->load(); }

    ProviderContainer &scope() const
    {
        if (!container) {
            throw std::logic_error("the provider container has ended");
        }
        return *container;
    }

    // Raises one flag on a copy of the then-current state, while the notifier is mounted.
    void raise(bool SetupLocalDbState::*flag)
    {
        if (flag == &SetupLocalDbState::hasError) {
            hasError = true;
        }
        if (mounted()) {
            notifier->raise(flag);
        }
    }

    // The fill's catch: seen only while the notifier is mounted.
    void fail(const std::exception_ptr &error)
    {
        if (!mounted()) {
            return;
        }
        raise(&SetupLocalDbState::hasError);
        log.error(QStringLiteral("fetch diff error: ") + exceptionText(error));
    }
};

} // namespace detail

namespace setup_steps {

using RunPtr = std::shared_ptr<detail::SetupRun>;
// No change time: every request of the fill asks for the whole list.
inline const std::optional<QString> kWholeList;

template <class R>
void putRecords(WriteTxn &txn, const Schema<R> *schema, const QList<std::shared_ptr<R>> &records)
{
    txn.collection(*schema).putAll(records);
}

// One change list into an emptied collection: its records in one transaction, then its change time.
template <class Reply, class R, class Records>
QCoro::Task<> putWholeList(RunPtr run, Result<Reply> result, Records Reply::*records, const Schema<R> *schema,
                           QStringView changeTimeKey)
{
    // The argument would stay in the frame until the caller drops this task, on the UI thread.
    const ReleasedOnWorker<Result<Reply>> held(std::move(result));
    const std::optional<Reply> reply = changeListReply(*held);
    if (!reply) {
        co_return;
    }
    QList<std::shared_ptr<R>> list = listOf(*reply.*records);
    co_await run->database->write(&putRecords<R>, schema, std::move(list));
    const QString changeTime = reply->latestUpdatedAt.value_or(QString());
    co_await SharedPreference::setString(changeTimeKey, changeTime);
}

QCoro::Task<> fetchAddress(RunPtr run);
// A kind of the pulls' table (pulled_changes.h), whole; instantiated for both kinds.
template <class Kind>
QCoro::Task<> fetchKind(RunPtr run, ChangeListPull turn);
QCoro::Task<> fetchFlightMemo(RunPtr run, ChangeListPull turn);
QCoro::Task<> fetchSettings(RunPtr run);

} // namespace setup_steps

} // namespace hv
