#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include "platform/http/exchange.h"

namespace hv {

struct FileJobs;

// The most of a download's body that waits in memory for the worker that writes it. Beyond it the exchange leaves
// the body in the reply, whose buffer is bounded, and the transfer slows down to the disk's pace.
inline constexpr qint64 kMaxWaitingBodyBytes = 4 * 1024 * 1024;

// Streams a download's body into its target through a save file, handing every file operation to a worker:
// creating a file, writing it and committing it (which syncs it to disk) each take milliseconds and, while other
// files are synced, tens of them; on the UI thread a tile pre-fetch of thousands of files stalled the window. The
// exchange only hands the body over, at most kMaxWaitingBodyBytes ahead of the worker; the commit is awaited in
// commitOnWorker, a failure's removal in settled.
class FileSink final : public BodySink
{
public:
    // The target must lie below an installed download root: DownloadFileError otherwise.
    explicit FileSink(const QString &target);
    ~FileSink() override;
    Q_DISABLE_COPY_MOVE(FileSink)

    void open() override { _opened = true; }
    void write(const QByteArray &bytes) override;
    void commit() override {}
    void discard() noexcept override;
    [[nodiscard]] qint64 room() const override;
    void whenRoom(std::function<void()> resume) override;

    // Writes what is left and replaces the target; on failure the save file removes its temporary file and the
    // previous target stays. The jobs share their state, so they end even when nobody waits for them any more.
    QCoro::Task<> commitOnWorker();
    // Every job handed over so far has ended.
    QCoro::Task<> settled();

    // The bytes taken and not yet written, and the most of them there ever were at once.
    [[nodiscard]] qint64 waitingBytes() const;
    [[nodiscard]] qint64 peakWaitingBytes() const { return _peakWaiting; }

private:
    void throwOnFailure() const;
    void flush();
    template <class Job>
    void chain(Job job);

    std::shared_ptr<FileJobs> _jobs;
    // Carries the news of a written piece from the worker to this thread; gone with the sink.
    std::unique_ptr<QObject> _notice;
    QFuture<void> _last;
    QByteArray _pending;
    bool _opened = false;
    qint64 _peakWaiting = 0;
};

} // namespace hv
