#pragma once

#include <QByteArray>

#include "http_server_core.h"

namespace hv::dev {

struct DemoData;

// POST /_dev/changes: adds, changes and deletes records of the kinds the client keeps in step (rendezvous
// points, cautions, bases, groups, flight memos, the address levels and the points' and cautions' attachments),
// and generates blocks. Every change gets a fresh change time, so the change list since an earlier
// latestUpdatedAt carries it (a deletion in deletedIds). The body is one operation or a JSON array of them,
// applied in order (README.md lists the kinds and operations).
//
// 200 {"latestUpdatedAt": the last change time, "results": [{"kind", "op", "ids"}, ...]}; 400 BadChange with
// additionalInfo {"operation": its index, "message"} for the first operation that cannot be applied, which is
// left out whole; the operations before it stay applied.
[[nodiscard]] ReplyScript applyDemoChanges(DemoData &data, const QByteArray &body);

} // namespace hv::dev
