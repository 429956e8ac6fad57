#pragma once

#include <memory>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/rendezvous_point.h"

namespace hv {

class LocalDb;

// Applies one rendezvous-point change list in a single write transaction: the points put (a stored point of the
// same id replaced), then the deleted ids removed in the list's order, an id naming no point passed over. The
// update's step and the pull after a change on the management page both write through here. Fails with the
// transaction's error, having changed nothing.
[[nodiscard]] QCoro::Task<> writeRendezvousPointChanges(std::shared_ptr<LocalDb> database,
                                                        QList<std::shared_ptr<RendezvousPoint>> rendezvousPoints,
                                                        QList<qint64> deletedIds);

} // namespace hv
