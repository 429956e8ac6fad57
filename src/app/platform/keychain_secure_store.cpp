/*
 * Turns each store operation into a keychain job that is created, started and answered on one
 * shared thread. The calling coroutine only awaits the job's future, then reads the outcome which
 * that thread left behind. Failures surface there as SecureStoreError, thrown in the coroutine
 * rather than on the keychain thread. A missing entry counts as a result for read and remove, not
 * as a failure.
 */
#include "platform/keychain_secure_store.h"

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qt6keychain/keychain.h>

#include "common/constant/storage_names.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QStringView errorName(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return u"NoError";
    case QKeychain::EntryNotFound:
        return u"EntryNotFound";
    case QKeychain::CouldNotDeleteEntry:
        return u"CouldNotDeleteEntry";
    case QKeychain::AccessDeniedByUser:
        return u"AccessDeniedByUser";
    case QKeychain::AccessDenied:
        return u"AccessDenied";
    case QKeychain::NoBackendAvailable:
        return u"NoBackendAvailable";
    case QKeychain::NotImplemented:
        return u"NotImplemented";
    case QKeychain::OtherError:
        // Values without a case of their own end up here too, so a name always comes back.
        break;
    }
    return u"OtherError";
}

// What a job came back with, filled on the keychain's thread before its promise finishes.
struct Outcome {
    // Starts as a failure, so an outcome that was never filled cannot pass for success.
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// The outcome is shared with the job's finished handler, which may outlive the awaiting coroutine.
// Read it only once `done` has finished: no lock guards it.
struct PendingJob {
    QFuture<void> done;
    std::shared_ptr<Outcome> outcome;
};

// A job that never finished (the application ended first) fails like any other keychain error.
const Outcome &finishedOutcome(const PendingJob &job, QStringView operation, QStringView key)
{
    if (job.done.isCanceled()) {
        throw SecureStoreError(operation, key, errorName(QKeychain::OtherError));
    }
    return *job.outcome;
}

void throwOnError(const Outcome &outcome, QStringView operation, QStringView key)
{
    if (outcome.error != QKeychain::NoError) {
        throw SecureStoreError(operation, key, errorName(outcome.error));
    }
}

} // namespace

namespace {

// Secret Service keeps one connection per program, bound to the thread that opened it: every store shares one
// keychain thread, which ends with the application. Jobs still under way then go with their parent.
class KeychainThread final
{
public:
    static KeychainThread &instance()
    {
        if (!_instance) {
            _instance = new KeychainThread;
            // Runs while QCoreApplication is being destroyed; the pointer is cleared before the
            // thread is stopped and deleted.
            qAddPostRoutine([] { delete std::exchange(_instance, nullptr); });
        }
        return *_instance;
    }

    Q_DISABLE_COPY_MOVE(KeychainThread)

    // `make` creates the job on the keychain thread, where its replies arrive.
    PendingJob start(std::function<QKeychain::Job *(QObject *parent)> make)
    {
        // QPromise cannot be copied, yet both the posted call and the finished handler hold it. If
        // the last holder goes before finish(), the destructor cancels the future and so wakes the
        // awaiting coroutine.
        auto promise = std::make_shared<QPromise<void>>();
        PendingJob pending{promise->future(), std::make_shared<Outcome>()};
        promise->start();
        // `_home` lives on the keychain thread, so the call is queued to that thread's event loop
        // and start() returns without waiting for the keychain.
        QMetaObject::invokeMethod(_home, [home = _home, make = std::move(make), promise, outcome = pending.outcome] {
            QKeychain::Job *job = make(home);
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, [promise, outcome](QKeychain::Job *finished) {
                outcome->error = finished->error();
                if (const auto *read = qobject_cast<const QKeychain::ReadPasswordJob *>(finished)) {
                    outcome->text = read->textData();
                }
                // Must stay last: from here on the awaiting coroutine may read the outcome.
                promise->finish();
            });
            job->start();
        });
        return pending;
    }

private:
    KeychainThread()
    {
        _thread.setObjectName(u"keychain"_s);
        // Only an object without a parent can change threads, and it has to be pushed from the
        // thread it lives on.
        _home->moveToThread(&_thread);
        // Deferred deletes still run once the event loop has stopped, so `_home` and its
        // unfinished jobs are destroyed and their futures cancelled.
        QObject::connect(&_thread, &QThread::finished, _home, &QObject::deleteLater);
        _thread.start();
    }

    ~KeychainThread()
    {
        _thread.quit();
        // A QThread must not be destroyed while it still runs.
        _thread.wait();
    }

    static inline KeychainThread *_instance = nullptr;
    QThread _thread;
    QObject *_home = new QObject;
};

// Starts a job of kind `Job` on `key` of `service`; `prepare` sets anything else the job needs.
template <class Job>
PendingJob startJob(const QString &service, const QString &key, std::function<void(Job &)> prepare = {})
{
    return KeychainThread::instance().start([service, key, prepare = std::move(prepare)](QObject *parent) {
        auto *job = new Job(service, parent);
        job->setKey(key);
        if (prepare) {
            prepare(*job);
        }
        return job;
    });
}

} // namespace

KeychainSecureStore::KeychainSecureStore() : KeychainSecureStore(kAppStorageName.toString()) {}

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    // `_service` is copied into the job here; nothing after the co_await may touch a member, as
    // the store may be gone by then.
    const PendingJob job = startJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await job.done;
    const Outcome &outcome = finishedOutcome(job, u"read", key);
    // Checked before throwOnError, which would throw for a missing entry as well.
    if (outcome.error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    throwOnError(outcome, u"read", key);
    co_return outcome.text;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    const PendingJob job = startJob<QKeychain::WritePasswordJob>(
        _service, key, [value](QKeychain::WritePasswordJob &write) { write.setTextData(value); });
    co_await job.done;
    throwOnError(finishedOutcome(job, u"write", key), u"write", key);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    const PendingJob job = startJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await job.done;
    const Outcome &outcome = finishedOutcome(job, u"remove", key);
    // Removing an absent key succeeds, so a repeated remove does no harm.
    if (outcome.error != QKeychain::EntryNotFound) {
        throwOnError(outcome, u"remove", key);
    }
}

} // namespace hv
