#pragma once

#include <memory>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/caution.h"

namespace hv {

class LocalDb;

// Applies one caution change list in a single write transaction: the cautions put (a stored caution of the
// same id replaced), then the deleted ids removed, an id naming no caution passed over. The update's step
// and the pull after an edit both write through here. Fails with the transaction's error, having changed
// nothing.
[[nodiscard]] QCoro::Task<> writeCautionChanges(std::shared_ptr<LocalDb> database,
                                                QList<std::shared_ptr<Caution>> cautions, QList<qint64> deletedIds);

} // namespace hv
