#pragma once

#include <memory>
#include <utility>

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "state/provider.h"

namespace hv {

// How a kind writes its changed and deleted records in one transaction (writeCautionChanges, ...).
template <class Record>
using WriteChanges = QCoro::Task<> (*)(std::shared_ptr<LocalDb>, QList<std::shared_ptr<Record>>, QList<qint64>);

// The store step of a pull after an edit: the changed and deleted records written through the kind's `write`.
// Gives the container for what follows the write (the reloads, the attachment passes), or null once the pull's
// provider is gone; it turns null when the program closes, so check it again after every co_await. Throws with the
// transaction's error, having changed nothing.
template <class Record>
QCoro::Task<QPointer<ProviderContainer>> storePulledChanges(Ref ref, WriteChanges<Record> write,
                                                            QList<std::shared_ptr<Record>> records,
                                                            QList<qint64> deletedIds)
{
    const std::shared_ptr<LocalDb> database = co_await ref.readFuture(isarProvider);
    QCoro::Task<> writing = write(database, std::move(records), std::move(deletedIds));
    co_await std::move(writing);
    co_return ref.mounted() ? QPointer<ProviderContainer>(&ref.container()) : nullptr;
}

} // namespace hv
