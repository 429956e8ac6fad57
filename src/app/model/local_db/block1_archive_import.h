#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include "model/entity/block1_part.h"
#include "platform/http/cancellation_token.h"

namespace hv {

class LocalDb;
class ProviderContainer;

// The caps of one archive import, counted on the bytes actually read (an entry's stated size is only a
// claim). Tests lower them.
struct Block1ImportLimits {
    qint64 maxLineBytes = 64 * 1024;  // one line, terminator excluded
    qint64 maxTotalBytes = 8LL << 30; // all entries decompressed; the database's own size limit
    int maxEntries = 10000;           // directory entries, skipped ones included
    // Lines per batch: what the reader hands over, one bulk write, and what a cancel waits for. Large enough
    // that the hand-over between the reader, the calling thread and the store's writer costs little.
    int batchLines = 25000;
    qint64 readChunkBytes = 64 * 1024; // bytes taken from the archive per read
};

// A fault of the archive itself: unreadable, over a cap, a damaged or encrypted entry, an entry without a
// header line, a line that is not a block row. The text names the fault and, where there is one, the entry
// and the line.
class Block1ArchiveError final : public std::runtime_error
{
public:
    explicit Block1ArchiveError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The failure of the archive step of the fill, carrying the error that ended it (its text is the same).
class Block1ImportError final : public std::runtime_error
{
public:
    Block1ImportError(const QString &message, std::exception_ptr cause)
        : std::runtime_error(message.toStdString()), _cause(std::move(cause))
    {}

    [[nodiscard]] const std::exception_ptr &cause() const { return _cause; }

private:
    std::exception_ptr _cause;
};

// Called on the calling thread after each batch the import wrote, once per partition it wrote, with the
// partition and its row count.
using Block1PutObserver = std::function<void(Block1Partition partition, qsizetype rows)>;

// Imports every CSV entry of the archive, in directory order, into Block1Part1 to Block1Part5. One worker
// thread reads the archive file entry by entry and parses each batch of lines while the previous batch is
// written (never more than one batch ahead); each batch goes out as one bulk write, its partitions in order.
// The writes form one bulk load of the five collections (ObjectStore::beginBulkLoad): they share transactions
// that are not waited onto the disk one by one, and the indexes are built at the end (a fill that did not
// finish is redone from scratch). However it ends, the import commits every batch it wrote and builds the
// indexes before it returns, and then all of it is on disk; only at the application's end, where the store refuses
// the rest, its close commits the batches and the next open builds the indexes. Entries that are folders, links or
// unsafe names are skipped. The cancel flag is read before each entry and after each batch: a cancel ends the import
// after the running batch.
//
// Yields the date of the first imported entry whose last name component matches
// block1s_<yyyyMMdd>_<HHmmss>_ (local time; a match that is no valid date counts as none), or nothing when
// no entry gives one or the import stopped at a cancel. Throws Block1ArchiveError for a fault of the archive,
// and the store's error for a failed write; batches written before stay.
QCoro::Task<std::optional<QDateTime>> importBlock1Archive(std::shared_ptr<LocalDb> db, QString archivePath,
                                                          std::shared_ptr<const std::atomic_bool> cancelled,
                                                          Block1ImportLimits limits = {}, Block1PutObserver onPut = {});

enum class Block1FetchOutcome { imported, noUrl };

// The archive step of the first-time fill. Asks the server for the archive's URLs (fails with
// "failed: fetch block1s" when that yields nothing) and takes the first non-empty one; without one it yields
// noUrl and writes nothing. Otherwise it downloads the archive to <application support>/block1/block1s.zip,
// imports it and deletes it; a cancel noticed after the download or during the import keeps the archive.
// Then it stores the change times of blocks and towns (the archive's date, or the time taken before the
// request when there is none or the import was cancelled) and marks the one-time block clean-up as done.
// A failure after the request is written to the debug output and thrown as Block1ImportError.
QCoro::Task<Block1FetchOutcome> fetchBlock1s(ProviderContainer &container, std::shared_ptr<LocalDb> db,
                                             CancellationToken token,
                                             std::shared_ptr<const std::atomic_bool> cancelled);

} // namespace hv
