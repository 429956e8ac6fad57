#pragma once

#include <memory>

#include <QTemporaryDir>

#include "support/memory_secure_store.h"

namespace hv::test {

// Preferences in a temporary folder and a memory secure store, installed behind SharedPreference and
// TokenStorage while it lives. open() runs the start-up's SharedPreference::init, so a test can prepare the
// file and the secure store first.
class TemporaryPreferences final
{
public:
    // A memory secure store of its own unless one is given.
    explicit TemporaryPreferences(std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>());
    ~TemporaryPreferences();
    Q_DISABLE_COPY_MOVE(TemporaryPreferences)

    void open();
    QString folder() const { return _folder.path(); }
    QString filePath() const;
    MemorySecureStore &secure() const { return *_secure; }
    // The first secure store again, with an empty token cache, as a new run would start.
    void restart();
    // Every later write of the preference store fails: its folder becomes a file. (Tests run as root, so
    // taking away write permission would not do.)
    void breakWrites();

private:
    QTemporaryDir _folder;
    std::shared_ptr<MemorySecureStore> _secure;
};

} // namespace hv::test
