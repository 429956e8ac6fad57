/*
 * Installs the secure store on construction, leaves the preferences closed until open(), and
 * resets both globals on destruction. restart() repeats that cycle over the same folder and secure
 * store.
 */
#include "support/temporary_preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "platform/preference_store.h"
#include "state/shared_preference.h"
#include "state/token_storage.h"
#include "support/await_task.h"

namespace hv::test {

TemporaryPreferences::TemporaryPreferences(std::shared_ptr<MemorySecureStore> secure) : _secure(std::move(secure))
{
    TokenStorage::install(_secure);
}

TemporaryPreferences::~TemporaryPreferences()
{
    SharedPreference::reset();
    TokenStorage::reset();
    // After breakWrites() a plain file stands at the folder's path, so it is removed as a file.
    if (QFileInfo(folder()).isFile()) {
        QFile::remove(folder());
    }
}

void TemporaryPreferences::open()
{
    awaitTask(SharedPreference::init(folder()));
}

QString TemporaryPreferences::filePath() const
{
    return QDir(folder()).filePath(PreferenceStore::kFileName.toString());
}

void TemporaryPreferences::restart()
{
    SharedPreference::reset();
    TokenStorage::install(_secure);
    open();
}

void TemporaryPreferences::breakWrites()
{
    QVERIFY(QDir(folder()).removeRecursively());
    // Opening creates the file, which stays after `blocker` closes and keeps the path from being a
    // folder.
    QFile blocker(folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

} // namespace hv::test
