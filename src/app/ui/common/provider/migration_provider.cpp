#include "ui/common/provider/migration_provider.h"

#include <memory>
#include <stdexcept>

#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/util/log.h"
#include "model/local_db/isar_provider.h"
#include "state/change_list_gate.h"
#include "state/fifo_lock.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Stores written before the version key existed count as the first version.
constexpr QStringView kFirstVersion = u"1.0.1";
constexpr QStringView kCurrentVersion = u"1.0.2";
constexpr qint64 kPageSize = 100;

class MigrationError final : public std::runtime_error
{
public:
    explicit MigrationError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// One check at a time: a call made while another runs waits for it, and then finds the current version.
inline constexpr Provider<std::shared_ptr<FifoLock>> migrationLockProvider{
    [](Ref) { return std::make_shared<FifoLock>(); }};

qint64 countRendezvousPoints(ReadTxn &txn)
{
    return txn.collection(rendezvousPointSchema()).count();
}

// Reads and writes back one page inside one transaction, so a newer record committed meanwhile is never
// replaced by an older copy.
void rewriteRendezvousPointPage(WriteTxn &txn, qint64 offset)
{
    WriteCollection<RendezvousPoint> points = txn.collection(rendezvousPointSchema());
    const QList<Stored<RendezvousPoint>> page = points.query().offset(offset).limit(kPageSize).findAll();
    points.putAll(page);
}

// Writes every rendezvous point back in its current form and empties the change time, so the next update
// asks for the whole list. The change-time turn is held from the first page, so no pull ending meanwhile
// can store its time over the emptied one.
QCoro::Task<> migrateV1ToV2(std::shared_ptr<LocalDb> db, ChangeListPull turn)
{
    const qint64 count = co_await db->read(&countRendezvousPoints);
    for (qint64 offset = 0; offset < count; offset += kPageSize) {
        co_await db->write(&rewriteRendezvousPointPage, offset);
    }
    const QString everything;
    co_await turn.advance(everything);
}

} // namespace

QCoro::Task<> performMigrationIfNeeded(ProviderContainer &container)
{
    // The container lives for the whole run; held by pointer, as a reference argument may not outlive a wait.
    const QPointer<ProviderContainer> scope(&container);
    const std::shared_ptr<LocalDb> db = co_await container.future(isarProvider);
    if (!scope) {
        co_return;
    }
    const std::shared_ptr<FifoLock> lock = scope->read(migrationLockProvider);
    const FifoGuard turn = co_await lock->acquire();
    const QString version = SharedPreference::getString(PreferenceKey::kDbVersion).value_or(kFirstVersion.toString());
    if (version == kFirstVersion) {
        if (!scope) {
            co_return;
        }
        const std::shared_ptr<ChangeListGate> gate = scope->read(changeListGateProvider);
        ChangeListPull pull = co_await gate->acquire(PreferenceKey::kRendezvousPointUpdatedAt);
        co_await migrateV1ToV2(db, std::move(pull));
    } else if (version == kCurrentVersion) {
        log.info(u"No need migration"_s);
    } else {
        const QString message = u"Unknown version: "_s + version;
        log.error(message);
        throw MigrationError(message);
    }
    const QString current = kCurrentVersion.toString();
    co_await SharedPreference::setString(PreferenceKey::kDbVersion, current);
}

bool migration_detail::isLocalDbOpening(Ref ref)
{
    return ref.watch(isarProvider).isLoading();
}

} // namespace hv
