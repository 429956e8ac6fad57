#pragma once

#include <atomic>
#include <memory>

#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

namespace hv {

class WriteTxn;
struct Town1;
struct Town2;

namespace detail {
struct UpdateRun;
} // namespace detail

// The address step of an incremental update: prefectures, cities, town1s and town2s one after the other,
// then the one-time block clean-up, then the block pass, which pages through the block change list and
// keeps its page and its pinned change time in the preferences, so that an interrupted pass resumes at its
// page at the next run. Each change time is stored only after its transaction has committed.
//
// The operations hold the run, not this object: they may be awaited after it has gone.
class AddressUpdate final
{
public:
    // Block deletions go to the store in batches of at most this many ids.
    static constexpr qsizetype kDeleteBatchSize = 500;
    // The clean-up reads this many records per read transaction.
    static constexpr qint64 kCleanupPageSize = 15000;

    explicit AddressUpdate(std::shared_ptr<detail::UpdateRun> run);

    // The whole step. A failure raises hasError, logs "fetchAddress error: " with its text and is thrown on;
    // the levels before it keep their new change times, the failed one and those after it keep theirs.
    QCoro::Task<> fetchAddress();

    // Moves every block whose code is not a number to the id its packed code gives, once per installation
    // ("cleanup_old_block1_id"): reads each partition in pages, then rewrites what it found in one
    // transaction. A cancel leaves the flag unset, so the next run does it again.
    QCoro::Task<> cleanupBlock1DataInconsistency();

    // Deletes block codes from the partition their first two characters name, inside the caller's
    // transaction: Block1Partition's exact ranges, so "1", "48..." and "AB..." delete nothing. A code that
    // is neither a number nor packable is skipped with a log line. Deletions go in batches; the cancel flag
    // is read between them. A failed batch is logged with its range and its error is thrown on, so that the
    // caller's transaction rolls back.
    static void deleteBlock1With(const QStringList &codes, WriteTxn &txn, const std::atomic_bool &cancelled);

    // The town rows the store can file: a row whose code is neither a number nor packable would fail its whole
    // put at every run, so it is skipped with a log line and the other rows (and the later levels) still go.
    static QList<std::shared_ptr<Town1>> storableTowns(QList<std::shared_ptr<Town1>> rows);
    static QList<std::shared_ptr<Town2>> storableTowns(QList<std::shared_ptr<Town2>> rows);

private:
    std::shared_ptr<detail::UpdateRun> _run;
};

} // namespace hv
