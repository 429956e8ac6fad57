#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QFutureWatcher>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

namespace hv {

struct PreferenceWriteBatch;

// Names the key (or the file) and what failed, never a stored value.
class PreferenceStoreError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The run-time state that outlives a run: one JSON object in one file, kept in memory. Reads are synchronous
// and a change is visible at once; one background writer writes the whole map, merging the changes made while
// a write is under way into the next one. Each change returns a task that completes when a write containing
// it has reached the disk, and fails with the write's error.
class PreferenceStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferenceStore)

public:
    static constexpr QStringView kFileName = u"preferences.json";

    // Reads kFileName in the folder; a missing file is an empty store, a file without a JSON object is an
    // error. The folder is created by the first write.
    static std::unique_ptr<PreferenceStore> open(const QString &folder);

    // Writes what has not been written yet before it returns.
    ~PreferenceStore() override;

    QString filePath() const { return _filePath; }

    // A stored value of another type than the one asked for reads as absent.
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    bool contains(const QString &key) const { return _values.contains(key); }

    QCoro::Task<> setString(const QString &key, const QString &value);
    QCoro::Task<> setBool(const QString &key, bool value);
    QCoro::Task<> setInt(const QString &key, qint64 value);
    QCoro::Task<> remove(const QString &key);

private:
    PreferenceStore(QString filePath, QJsonObject values);

    QCoro::Task<> set(const QString &key, const QJsonValue &value);
    std::shared_ptr<PreferenceWriteBatch> scheduleWrite();
    void startWrite();
    void onWriteFinished();

    QString _filePath;
    QJsonObject _values;
    std::shared_ptr<PreferenceWriteBatch> _pending;  // changes not yet in a write
    std::shared_ptr<PreferenceWriteBatch> _inFlight; // the write under way
    QThreadPool _writer;
    QFutureWatcher<QString> _watcher;
};

} // namespace hv
