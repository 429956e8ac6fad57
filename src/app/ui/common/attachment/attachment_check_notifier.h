#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/file_detail.h"

namespace hv {

// One attachment as a detail shows it: a local `path` when its file is on disk, a server `url` when it can be
// fetched, both or neither.
struct AttachmentEntry {
    std::optional<QString> fileId{};
    std::optional<QString> url{};
    std::optional<QString> fileName{};
    std::optional<QString> path{};

    bool operator==(const AttachmentEntry &) const = default;
};

// What a detail's attachment check found: the entries in the record's order, and the stored rows (copies)
// whose file is missing while online, each to be downloaded again once.
template <class Row>
struct AttachmentCheck {
    QList<AttachmentEntry> entries;
    QList<Row> toFetch;
};

// For each of the record's attachments, in order: the first stored row with its fileId, else the row that
// `rowOf` makes from the attachment (no path). The files are tested on a worker, all at once. A row whose file
// is there keeps its path; a missing one keeps its url while online (and is to be fetched), and loses it
// offline. The stored rows are only read: they are shared and changed in place by the attachment passes.
// Instantiated for the four attachment rows.
template <class Row>
QCoro::Task<AttachmentCheck<Row>> checkAttachments(QList<std::shared_ptr<Row>> rows,
                                                   QList<std::shared_ptr<FileDetail>> details,
                                                   std::function<Row(const FileDetail &)> rowOf, bool online);

} // namespace hv
