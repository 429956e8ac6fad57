#include "platform/keychain_secure_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include "common/constant/storage_names.h"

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
        break;
    }
    return u"OtherError";
}

// The job lives in the caller's frame and is awaited right after start(), before it can finish.
void prepare(QKeychain::Job &job, const QString &key)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
}

void throwOnError(const QKeychain::Job &job, QStringView operation, QStringView key)
{
    if (job.error() != QKeychain::NoError) {
        throw SecureStoreError(operation, key, errorName(job.error()));
    }
}

} // namespace

KeychainSecureStore::KeychainSecureStore() : KeychainSecureStore(kAppStorageName.toString()) {}

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(_service);
    prepare(job, key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    throwOnError(job, u"read", key);
    co_return job.textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(_service);
    prepare(job, key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    throwOnError(job, u"write", key);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(_service);
    prepare(job, key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::EntryNotFound) {
        throwOnError(job, u"remove", key);
    }
}

} // namespace hv
