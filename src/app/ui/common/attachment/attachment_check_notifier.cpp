/*
 * Pairs a record's attachments with the rows stored for them and settles, by looking at the disk,
 * whether each is shown from a local file, from its url or by name alone. The rows are copied
 * first, the disk is tested on a pool thread over plain paths, and the flags are joined back to
 * the rows by index. The template's body is here and not in the header, so a further row type
 * needs its own instantiation at the end or its callers do not link.
 */
#include "ui/common/attachment/attachment_check_notifier.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "model/entity/caution_attachment.h"
#include "model/entity/rendezvous_point_attachment.h"

namespace hv {

namespace {

QList<bool> filesPresent(const QList<std::optional<QString>> &paths)
{
    QList<bool> present;
    present.reserve(paths.size());
    for (const std::optional<QString> &path : paths) {
        // An absent path, an empty one and a folder all give false. One flag is appended per path,
        // since the caller reads them by position.
        present.append(path && !path->isEmpty() && QFileInfo(*path).isFile());
    }
    return present;
}

} // namespace

template <class Row>
QCoro::Task<AttachmentCheck<Row>> checkAttachments(QList<std::shared_ptr<Row>> rows,
                                                   QList<std::shared_ptr<FileDetail>> details,
                                                   std::function<Row(const FileDetail &)> rowOf, bool online)
{
    // Holds copies, taken before the co_await, because the shared rows may change while the worker
    // runs.
    QList<Row> chosen;
    chosen.reserve(details.size());
    for (const std::shared_ptr<FileDetail> &detail : details) {
        // A null detail gets no entry, so the entries can be fewer than the details.
        if (!detail) {
            continue;
        }
        const auto stored = std::find_if(rows.cbegin(), rows.cend(), [&detail](const std::shared_ptr<Row> &row) {
            return row && row->fileId == detail->fileId;
        });
        chosen.append(stored != rows.cend() ? Row(**stored) : rowOf(*detail));
    }
    QList<std::optional<QString>> paths;
    for (const Row &row : chosen) {
        paths.append(row.path);
    }
    // The worker gets its own copy of the paths and touches no row.
    QFuture<QList<bool>> testing = QtConcurrent::run(&filesPresent, paths);
    const QList<bool> present = co_await testing;

    AttachmentCheck<Row> check;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const Row &row = chosen.at(i);
        AttachmentEntry entry{.fileId = row.fileId, .fileName = row.fileName};
        if (present.at(i)) {
            entry.url = row.url;
            entry.path = row.path;
        } else if (online) {
            // With two rows of which only the first has its file, the second keeps its url and
            // joins toFetch while online; offline its entry holds just fileId and fileName.
            entry.url = row.url;
            check.toFetch.append(row);
        }
        check.entries.append(std::move(entry));
    }
    co_return check;
}

template QCoro::Task<AttachmentCheck<CautionFile>> checkAttachments(QList<std::shared_ptr<CautionFile>>,
                                                                    QList<std::shared_ptr<FileDetail>>,
                                                                    std::function<CautionFile(const FileDetail &)>,
                                                                    bool);
template QCoro::Task<AttachmentCheck<CautionImage>> checkAttachments(QList<std::shared_ptr<CautionImage>>,
                                                                     QList<std::shared_ptr<FileDetail>>,
                                                                     std::function<CautionImage(const FileDetail &)>,
                                                                     bool);
template QCoro::Task<AttachmentCheck<RendezvousPointFile>>
checkAttachments(QList<std::shared_ptr<RendezvousPointFile>>, QList<std::shared_ptr<FileDetail>>,
                 std::function<RendezvousPointFile(const FileDetail &)>, bool);
template QCoro::Task<AttachmentCheck<RendezvousPointImage>>
checkAttachments(QList<std::shared_ptr<RendezvousPointImage>>, QList<std::shared_ptr<FileDetail>>,
                 std::function<RendezvousPointImage(const FileDetail &)>, bool);

} // namespace hv
