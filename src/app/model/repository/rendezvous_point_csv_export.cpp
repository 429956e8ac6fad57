/*
 * Writes rendezvous points to a CSV file in two stages. csvExportJob gathers all that needs the
 * container into a plain job; writeCsv then turns the job into a file without the container. Rows
 * are formatted in parallel blocks by writeRows, pass in order through ChunkedWriter, and reach
 * their final name only when the QSaveFile is committed. The job's shared cancel flag can stop
 * this up to the commit.
 */
#include "model/repository/rendezvous_point_csv_export.h"

#include <algorithm>
#include <functional>

#include <QDir>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include "common/util/date_formatter.h"
#include "model/entity/rendezvous_point.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Large enough that a write call costs little, small enough that 100,000 rows never sit in memory at once.
constexpr qsizetype chunkBytes = 1 << 20;

// Gathers small pieces into larger writes. It only refers to the file, which must be open and
// outlive it.
class ChunkedWriter final
{
public:
    explicit ChunkedWriter(QSaveFile &file) : _file(file) { _buffer.reserve(chunkBytes); }

    // The header, the first line; every later line comes with its leading CR LF. The device is opened without
    // QIODevice::Text, so the CR LF reaches the disk as it is.
    void append(const QByteArray &bytes)
    {
        // With 700,000 bytes buffered, a block of 400,000 would reach 1,100,000, over the limit of
        // 1,048,576: the buffer is written first, then the block directly, which keeps their
        // order.
        if (_buffer.size() + bytes.size() < chunkBytes) {
            _buffer.append(bytes);
            return;
        }
        flush();
        write(bytes);
    }

    // Must be called after the last append; the destructor does not write what is still buffered.
    void flush()
    {
        write(_buffer);
        _buffer.clear();
    }

private:
    void write(const QByteArray &bytes)
    {
        // A short write counts as a failure, just like the -1 of an error.
        if (!bytes.isEmpty() && _file.write(bytes) != bytes.size()) {
            throw CsvExportError("could not write " + _file.fileName().toStdString() + ": " +
                                 _file.errorString().toStdString());
        }
    }

    QSaveFile &_file;
    // Starts with the UTF-8 byte order mark, so it precedes the header in the first write.
    QByteArray _buffer{"\xEF\xBB\xBF"};
};

using RowFunction = std::function<void(const RendezvousPoint &, QByteArray &)>;

// Rows are formatted in blocks on the pool's threads and written in their order, a few blocks at a time, so
// that the file never sits in memory whole. False when cancelled.
bool writeRows(const QList<std::shared_ptr<RendezvousPoint>> &points, const RowFunction &row, ChunkedWriter &writer,
               const std::atomic<bool> &cancelled)
{
    constexpr qsizetype blockRows = 2048;
    // At least 1, since a batch of zero blocks would keep the loop below from advancing.
    const qsizetype blocksAtOnce = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const auto formatBlock = [&points, &row](qsizetype first) {
        QByteArray block;
        block.reserve(blockRows * 512);
        for (qsizetype i = first; i < std::min(first + blockRows, points.size()); ++i) {
            block.append("\r\n");
            // Runs on several threads at once, so row must not change shared state, and every
            // point must be non-null.
            row(*points[i], block);
        }
        return block;
    };
    QList<qsizetype> firsts;
    // With 10,000 points and 4 threads a batch covers 8192 rows, starting at 0, 2048, 4096 and
    // 6144; the second batch is one block of 1808. With no points the loop is skipped and the file
    // holds just the header.
    for (qsizetype start = 0; start < points.size(); start += blockRows * blocksAtOnce) {
        if (cancelled) {
            return false;
        }
        firsts.clear();
        for (qsizetype first = start; first < std::min(start + blockRows * blocksAtOnce, points.size());
             first += blockRows) {
            firsts.append(first);
        }
        // Blocks this thread until the batch is done, which keeps the captured references valid;
        // results come in the order of firsts.
        for (const QByteArray &block : QtConcurrent::blockingMapped<QList<QByteArray>>(firsts, formatBlock)) {
            if (cancelled) {
                return false;
            }
            writer.append(block);
        }
    }
    return true;
}

} // namespace

CsvExportJob csvExportJob(ProviderContainer &container, const QList<std::shared_ptr<RendezvousPoint>> &points,
                          const QList<ExportCSVKey> &keys, const Location *location, bool forInput)
{
    const QString timestamp =
        DateFormatter::dateStringFromDateTime(container.clock().now().toLocalTime(), u"yyyyMMddHHmmss");
    // Copies the location, so the caller's pointer need not outlive this call. The flag left out
    // here gets its default, a new one per job.
    return {container.read(directoriesProvider)->downloads(),
            csvFileName(timestamp),
            points,
            keys,
            location ? std::optional<Location>(*location) : std::nullopt,
            forInput};
}

QString writeCsv(const CsvExportJob &job)
{
    if (!QDir().mkpath(job.folder)) {
        throw CsvExportError("could not create the downloads folder " + job.folder.toStdString());
    }
    QSaveFile file(QDir(job.folder).filePath(job.fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        throw CsvExportError("could not open " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
    }
    ChunkedWriter writer(file);
    // The input layout ignores the job's keys and location, both here and for the rows.
    const QStringList title = job.forInput ? generateTitleForInput() : generateTitle(job.keys);
    writer.append(title.join(u',').toUtf8());
    const std::atomic<bool> &cancelled = *job.cancelled;
    bool written = false;
    if (job.forInput) {
        written = writeRows(job.points, &appendCsvRowForInput, writer, cancelled);
    } else {
        const ExportCsvRows rows(job.keys, job.location ? &*job.location : nullptr);
        written = writeRows(
            job.points, [&rows](const RendezvousPoint &point, QByteArray &out) { rows.append(point, out); }, writer,
            cancelled);
    }
    if (written) {
        writer.flush();
    }
    // Also catches a cancel that arrives after the last block was formatted.
    if (!written || cancelled) {
        // The temporary file goes with the QSaveFile; the target is never touched.
        file.cancelWriting();
        return {};
    }
    if (!file.commit()) {
        throw CsvExportError("could not save " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
    }
    return file.fileName();
}

QString generateCsv(ProviderContainer &container, const QList<std::shared_ptr<RendezvousPoint>> &points,
                    const QList<ExportCSVKey> &keys, const Location *location, bool forInput)
{
    return writeCsv(csvExportJob(container, points, keys, location, forInput));
}

} // namespace hv
