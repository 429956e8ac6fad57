#include "platform/preference_store.h"

#include <coroutine>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/resume_later.h"

using namespace Qt::StringLiterals;

namespace hv {

// The changes that one write carries, and the coroutines waiting for it.
struct PreferenceWriteBatch {
    bool done = false;
    QString error; // empty when the write succeeded
    std::vector<std::coroutine_handle<>> waiters;
};

namespace {

using Batch = std::shared_ptr<PreferenceWriteBatch>;

// Runs on the writer thread; answers the failure, or an empty text.
QString writeFile(const QString &filePath, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        return u"cannot create the folder"_s;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

QByteArray encode(const QJsonObject &values)
{
    return QJsonDocument(values).toJson(QJsonDocument::Compact);
}

// Holds no ownership: the awaiting coroutine keeps the batch. (GCC 12 can destroy an owning temporary of a
// co_await expression twice.)
struct BatchAwaiter {
    PreferenceWriteBatch *batch;

    bool await_ready() const noexcept { return batch->done; }
    void await_suspend(std::coroutine_handle<> handle) { batch->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

// Waiters resume on a later event-loop turn, so that their code never runs inside the store's own calls or
// its destructor.
void complete(const Batch &batch, const QString &error)
{
    batch->done = true;
    batch->error = error;
    resumeLater(std::exchange(batch->waiters, {}));
}

QCoro::Task<> awaitWrite(Batch batch, QString key)
{
    BatchAwaiter awaiter{batch.get()};
    co_await awaiter;
    if (!batch->error.isEmpty()) {
        throw PreferenceStoreError(u"cannot store the preference \"%1\": %2"_s.arg(key, batch->error).toStdString());
    }
}

} // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString &folder)
{
    QString filePath = QDir(folder).filePath(kFileName.toString());
    QFile file(filePath);
    if (!file.exists()) {
        return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(filePath), {}));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PreferenceStoreError(u"cannot read %1: %2"_s.arg(kFileName, file.errorString()).toStdString());
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw PreferenceStoreError(u"%1 holds no JSON object"_s.arg(kFileName).toStdString());
    }
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(filePath), document.object()));
}

PreferenceStore::PreferenceStore(QString filePath, QJsonObject values)
    : _filePath(std::move(filePath)), _values(std::move(values))
{
    _writer.setMaxThreadCount(1);
    connect(&_watcher, &QFutureWatcherBase::finished, this, &PreferenceStore::onWriteFinished);
}

PreferenceStore::~PreferenceStore()
{
    _watcher.disconnect(this);
    if (_inFlight) {
        _watcher.waitForFinished();
        complete(std::exchange(_inFlight, nullptr), _watcher.result());
    }
    if (_pending) {
        complete(std::exchange(_pending, nullptr), writeFile(_filePath, encode(_values)));
    }
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    const QJsonValue value = _values.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const QJsonValue value = _values.value(key);
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    const QJsonValue value = _values.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // toInteger() falls back to the default for a fraction or a value beyond 64 bits; both defaults below
    // differ, so one of the two calls tells the fallback apart from a stored value.
    const qint64 integer = value.toInteger(0);
    if (integer == 0 && value.toInteger(1) != 0) {
        return std::nullopt;
    }
    return integer;
}

QCoro::Task<> PreferenceStore::setString(const QString &key, const QString &value)
{
    return set(key, value);
}

QCoro::Task<> PreferenceStore::setBool(const QString &key, bool value)
{
    return set(key, value);
}

QCoro::Task<> PreferenceStore::setInt(const QString &key, qint64 value)
{
    return set(key, value);
}

QCoro::Task<> PreferenceStore::remove(const QString &key)
{
    _values.remove(key);
    return awaitWrite(scheduleWrite(), key);
}

QCoro::Task<> PreferenceStore::set(const QString &key, const QJsonValue &value)
{
    _values.insert(key, value);
    return awaitWrite(scheduleWrite(), key);
}

Batch PreferenceStore::scheduleWrite()
{
    if (!_pending) {
        _pending = std::make_shared<PreferenceWriteBatch>();
    }
    auto batch = _pending;
    if (!_inFlight) {
        startWrite();
    }
    return batch;
}

void PreferenceStore::startWrite()
{
    _inFlight = std::exchange(_pending, nullptr);
    _watcher.setFuture(QtConcurrent::run(&_writer, writeFile, _filePath, encode(_values)));
}

void PreferenceStore::onWriteFinished()
{
    auto batch = std::exchange(_inFlight, nullptr);
    const QString error = _watcher.result();
    if (_pending) {
        startWrite();
    }
    complete(batch, error);
}

} // namespace hv
