#include "model/local_db/block1_archive_import.h"

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>
#include <utility>
#include <variant>

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include "common/constant/preference_key.h"
#include "common/util/date_time_text.h"
#include "common/util/log.h"
#include "model/api/file_download.h"
#include "model/entity/block1.h"
#include "model/entity/block1_part.h"
#include "model/local_db/local_db.h"
#include "model/local_db/storage_file_dictionary.h"
#include "model/local_db/zip_entry.h"
#include "model/repository/address_repositories.h"
#include "platform/resume_later.h"
#include "state/app_directory_provider.h"
#include "state/provider.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// What the reader hands to the writer: the records of up to one batch of lines of one entry. Errors travel
// inside, so that the writer decides whether a batch read ahead still matters.
struct ArchiveBatch {
    enum class Kind { rows, end, cancelled };
    Kind kind = Kind::rows;
    bool entryStart = false;              // the first batch of an entry
    std::optional<QDateTime> entryDate{}; // on the first batch, the date its name carries
    Block1PartLists parts{};
    std::exception_ptr error{};
};

QString block1ArchiveImportEntryText(const QString &name)
{
    return u'"' + name + u'"';
}

// Why an entry is not imported, or nothing. Names come from the server's archive; none of them is a path
// here, but an entry that would be unsafe to unpack is not data either.
std::optional<QString> skipReason(const QuaZipFileInfo64 &info)
{
    const QString &name = info.name;
    if (isFolderEntry(info)) {
        return u"folder"_s;
    }
    if (info.isSymbolicLink()) {
        return u"symbolic link"_s;
    }
    if (name.isEmpty()) {
        return u"no name"_s;
    }
    if (name.startsWith(u'/') || name.startsWith(u'\\')) {
        return u"absolute name"_s;
    }
    if (name.contains(u':')) {
        return u"drive or stream name"_s;
    }
    static const QRegularExpression separators(u"[/\\\\]"_s);
    if (name.split(separators).contains(u".."_s)) {
        return u"parent folder step"_s;
    }
    return std::nullopt;
}

// The date of an entry name's last component: the first block1s_<yyyyMMdd>_<HHmmss>_ in it, as local time.
// Digits that form no valid date or time give nothing.
std::optional<QDateTime> dateOfEntryName(const QString &name)
{
    static const QRegularExpression separators(u"[/\\\\]"_s);
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression pattern(u"block1s_([0-9]{8})_([0-9]{6})_"_s);
    const QString last = name.section(separators, -1);
    const QRegularExpressionMatch match = pattern.match(last);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QStringView day = match.capturedView(1);
    const QStringView time = match.capturedView(2);
    const QDate date(day.first(4).toInt(), day.sliced(4, 2).toInt(), day.sliced(6, 2).toInt());
    const QTime clock(time.first(2).toInt(), time.sliced(2, 2).toInt(), time.sliced(4, 2).toInt());
    const QDateTime value(date, clock);
    if (!date.isValid() || !clock.isValid() || !value.isValid()) {
        return std::nullopt;
    }
    return value;
}

template <class R>
void append(Block1PartLists &parts, std::shared_ptr<R> &&record)
{
    std::get<QList<std::shared_ptr<R>>>(parts).append(std::move(record));
}

// Reads the archive entry by entry and turns each batch of lines into records. Lives on the import's one
// worker thread, where its QuaZip and that one's file are made, used and released.
class ArchiveReader final
{
public:
    ArchiveReader(QString path, std::shared_ptr<const std::atomic_bool> cancelled, Block1ImportLimits limits)
        : _path(std::move(path)), _cancelled(std::move(cancelled)), _limits(limits)
    {
        // A batch of no lines would never move on.
        _limits.batchLines = std::max(1, _limits.batchLines);
        _limits.readChunkBytes = std::max<qint64>(1, _limits.readChunkBytes);
    }
    Q_DISABLE_COPY_MOVE(ArchiveReader)

    ArchiveBatch next() noexcept
    {
        ArchiveBatch batch;
        try {
            if (!_zip) {
                open();
            }
            while (!_entry) {
                if (!advance(batch)) {
                    return batch;
                }
            }
            if (fill(batch)) {
                finishEntry();
            }
        } catch (...) {
            batch.error = std::current_exception();
        }
        return batch;
    }

    void close()
    {
        _entry.reset();
        _zip.reset();
    }

private:
    void open()
    {
        _zip = std::make_unique<QuaZip>(_path);
        // Names without the UTF-8 flag would otherwise decode with the locale's codec.
        _zip->setFileNameCodec("UTF-8");
        if (!_zip->open(QuaZip::mdUnzip)) {
            throw Block1ArchiveError(u"cannot open the block archive (zip error %1)"_s.arg(_zip->getZipError()));
        }
        _buffer.resize(static_cast<qsizetype>(_limits.readChunkBytes));
    }

    // Moves to the next entry and opens it when it is to be imported. False at the end of the directory or
    // at a cancel, with the batch saying which.
    bool advance(ArchiveBatch &batch)
    {
        const bool more = _started ? _zip->goToNextFile() : _zip->goToFirstFile();
        _started = true;
        if (!more) {
            if (_zip->getZipError() != UNZ_OK) {
                throw Block1ArchiveError(
                    u"cannot read the block archive's directory (zip error %1)"_s.arg(_zip->getZipError()));
            }
            batch.kind = ArchiveBatch::Kind::end;
            return false;
        }
        if (++_entries > _limits.maxEntries) {
            throw Block1ArchiveError(u"the block archive has more than %1 entries"_s.arg(_limits.maxEntries));
        }
        if (_cancelled->load()) {
            batch.kind = ArchiveBatch::Kind::cancelled;
            return false;
        }
        QuaZipFileInfo64 info;
        if (!_zip->getCurrentFileInfo(&info)) {
            throw Block1ArchiveError(
                u"cannot read an entry of the block archive (zip error %1)"_s.arg(_zip->getZipError()));
        }
        if (const std::optional<QString> reason = skipReason(info)) {
            debugPrint(u"skip archive entry "_s + block1ArchiveImportEntryText(info.name) + u": "_s + *reason);
            return true;
        }
        if (info.isEncrypted()) {
            throw Block1ArchiveError(u"the archive entry "_s + block1ArchiveImportEntryText(info.name) +
                                     u" is encrypted"_s);
        }
        auto entry = std::make_unique<QuaZipFile>(_zip.get());
        if (!entry->open(QIODevice::ReadOnly)) {
            throw Block1ArchiveError(u"cannot open the archive entry "_s + block1ArchiveImportEntryText(info.name) +
                                     u" (zip error %1)"_s.arg(entry->getZipError()));
        }
        _entry = std::move(entry);
        _entryName = info.name;
        _lineNumber = 0;
        _partial.clear();
        _skipLineFeed = false;
        _position = 0;
        _length = 0;
        batch.entryStart = true;
        batch.entryDate = dateOfEntryName(info.name);
        return true;
    }

    // Reads lines into the batch until it is full (false) or the entry has ended (true).
    bool fill(ArchiveBatch &batch)
    {
        int lines = 0;
        while (lines < _limits.batchLines) {
            if (_position == _length) {
                const qint64 read = _entry->read(_buffer.data(), _buffer.size());
                if (read < 0) {
                    throw Block1ArchiveError(u"cannot read the archive entry "_s +
                                             block1ArchiveImportEntryText(_entryName) +
                                             u" (zip error %1)"_s.arg(_entry->getZipError()));
                }
                if (read == 0) {
                    // A last line without terminator counts; after a final terminator nothing is left.
                    if (!_partial.isEmpty()) {
                        take(_partial, batch, lines);
                        _partial.clear();
                    }
                    return true;
                }
                _total += read;
                if (_total > _limits.maxTotalBytes) {
                    throw Block1ArchiveError(
                        u"the block archive holds more than %1 bytes decompressed"_s.arg(_limits.maxTotalBytes));
                }
                _position = 0;
                _length = static_cast<qsizetype>(read);
            }
            const char *data = _buffer.constData();
            if (_skipLineFeed) {
                // The CR that ended the previous read may be the first half of a CR LF.
                _skipLineFeed = false;
                if (data[_position] == '\n') {
                    ++_position;
                    continue;
                }
            }
            qsizetype end = _position;
            while (end < _length && data[end] != '\n' && data[end] != '\r') {
                ++end;
            }
            const QByteArrayView piece(data + _position, end - _position);
            if (end == _length) {
                checkLineLength(_partial.size() + piece.size());
                _partial.append(piece);
                _position = end;
                continue;
            }
            if (_partial.isEmpty()) {
                checkLineLength(piece.size());
                take(piece, batch, lines);
            } else {
                checkLineLength(_partial.size() + piece.size());
                _partial.append(piece);
                take(_partial, batch, lines);
                _partial.clear();
            }
            if (data[end] == '\r') {
                if (end + 1 < _length) {
                    if (data[end + 1] == '\n') {
                        ++end;
                    }
                } else {
                    _skipLineFeed = true;
                }
            }
            _position = end + 1;
        }
        return false;
    }

    void checkLineLength(qsizetype length) const
    {
        if (length > _limits.maxLineBytes) {
            throw Block1ArchiveError(u"line %1 of the archive entry "_s.arg(_lineNumber + 1) +
                                     block1ArchiveImportEntryText(_entryName) +
                                     u" is longer than %1 bytes"_s.arg(_limits.maxLineBytes));
        }
    }

    // One line: the entry's first is its header; the others are blocks. A block whose town2 code has no
    // partition is left out, but still counts towards the batch.
    void take(QByteArrayView line, ArchiveBatch &batch, int &lines)
    {
        if (++_lineNumber == 1) {
            return;
        }
        ++lines;
        // Strictly: a file in another encoding would otherwise be stored as replacement characters.
        _decoder.resetState();
        const QString text = _decoder.decode(line);
        if (_decoder.hasError()) {
            throw Block1ArchiveError(u"line %1 of the archive entry "_s.arg(_lineNumber) +
                                     block1ArchiveImportEntryText(_entryName) + u" is not UTF-8"_s);
        }
        std::optional<Block1PartRecord> record;
        try {
            record = Block1::fromCSV(text).convertToSubIsarEntity();
        } catch (const std::exception &error) {
            throw Block1ArchiveError(u"line %1 of the archive entry "_s.arg(_lineNumber) +
                                     block1ArchiveImportEntryText(_entryName) + u": "_s +
                                     QString::fromUtf8(error.what()));
        }
        if (record) {
            std::visit([&batch](auto &stored) { append(batch.parts, std::move(stored)); }, *record);
        }
    }

    void finishEntry()
    {
        // minizip compares the checksum only when the entry is closed after its last byte.
        _entry->close();
        const int error = _entry->getZipError();
        _entry.reset();
        if (error == UNZ_CRCERROR) {
            throw Block1ArchiveError(u"the archive entry "_s + block1ArchiveImportEntryText(_entryName) +
                                     u" fails its CRC check"_s);
        }
        if (error != UNZ_OK) {
            throw Block1ArchiveError(u"cannot read the archive entry "_s + block1ArchiveImportEntryText(_entryName) +
                                     u" (zip error %1)"_s.arg(error));
        }
        if (_lineNumber == 0) {
            throw Block1ArchiveError(u"the archive entry "_s + block1ArchiveImportEntryText(_entryName) +
                                     u" has no header line"_s);
        }
    }

    const QString _path;
    const std::shared_ptr<const std::atomic_bool> _cancelled;
    Block1ImportLimits _limits;
    std::unique_ptr<QuaZip> _zip;
    std::unique_ptr<QuaZipFile> _entry;
    bool _started = false;
    int _entries = 0;
    qint64 _total = 0;
    QString _entryName;
    qint64 _lineNumber = 0; // lines of the entry so far, its header included
    QByteArray _buffer;
    qsizetype _position = 0; // the part of the buffer not yet split into lines
    qsizetype _length = 0;
    QByteArray _partial; // a line begun in an earlier read
    QStringDecoder _decoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
    bool _skipLineFeed = false; // the previous read ended in CR
};

// The import's worker: one thread that never expires, so that the reader's QuaZip stays on the thread that
// made it. At its end the reader is released on that thread, also when the import is torn down while a
// batch is being read.
class ReaderThread final
{
public:
    explicit ReaderThread(std::shared_ptr<ArchiveReader> reader) : _reader(std::move(reader))
    {
        _pool.setMaxThreadCount(1);
        _pool.setExpiryTimeout(-1);
    }
    Q_DISABLE_COPY_MOVE(ReaderThread)
    ~ReaderThread()
    {
        _pool.start([reader = std::move(_reader)]() mutable {
            reader->close();
            reader.reset();
        });
        _pool.waitForDone();
    }

    // Releases the archive on the worker.
    QFuture<void> finish()
    {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        _pool.start([promise, reader = _reader] {
            reader->close();
            promise->finish();
        });
        return future;
    }

    // Reads the next batch. The records of a batch already written are released here on the worker, which
    // made them: the writer's thread is the import's bottleneck.
    QFuture<ArchiveBatch> next(std::shared_ptr<const Block1PartLists> written = {})
    {
        auto promise = std::make_shared<QPromise<ArchiveBatch>>();
        QFuture<ArchiveBatch> future = promise->future();
        promise->start();
        _pool.start([promise, reader = _reader, written = std::move(written)]() mutable {
            written.reset();
            promise->addResult(reader->next());
            promise->finish();
        });
        return future;
    }

private:
    QThreadPool _pool;
    std::shared_ptr<ArchiveReader> _reader;
};

// A result of the worker. At the application's end no future's watcher is signalled any more: the result is then
// waited for here, as the end waits for the store's transactions, and the import goes on to its next step, which
// the store refuses.
template <class T>
QCoro::Task<T> fromReader(QFuture<T> future)
{
    if (applicationEnding()) {
        future.waitForFinished();
    }
    co_return co_await future;
}

template <Block1Partition P>
void block1ArchiveImportPutBlocks(WriteTxn &txn, const QList<std::shared_ptr<Block1PartOf<P>>> &blocks)
{
    if (!blocks.isEmpty()) {
        txn.collection(block1PartSchema<P>()).putAll(blocks);
    }
}

void putBatch(WriteTxn &txn, const std::shared_ptr<const Block1PartLists> &parts)
{
    using P = Block1Partition;
    block1ArchiveImportPutBlocks<P::part1>(txn, std::get<0>(*parts));
    block1ArchiveImportPutBlocks<P::part2>(txn, std::get<1>(*parts));
    block1ArchiveImportPutBlocks<P::part3>(txn, std::get<2>(*parts));
    block1ArchiveImportPutBlocks<P::part4>(txn, std::get<3>(*parts));
    block1ArchiveImportPutBlocks<P::part5>(txn, std::get<4>(*parts));
}

QList<const SchemaBase *> block1PartSchemas()
{
    using P = Block1Partition;
    return {&block1PartSchema<P::part1>(), &block1PartSchema<P::part2>(), &block1PartSchema<P::part3>(),
            &block1PartSchema<P::part4>(), &block1PartSchema<P::part5>()};
}

// One batch as one bulk write of the import's load, the partitions in order.
QCoro::Task<void> writeBatch(std::shared_ptr<LocalDb> db, std::shared_ptr<const Block1PartLists> parts,
                             Block1PutObserver onPut)
{
    const std::array<qsizetype, 5> rows{std::get<0>(*parts).size(), std::get<1>(*parts).size(),
                                        std::get<2>(*parts).size(), std::get<3>(*parts).size(),
                                        std::get<4>(*parts).size()};
    co_await db->bulkWrite(&putBatch, std::move(parts));
    if (onPut) {
        for (std::size_t partition = 0; partition < rows.size(); ++partition) {
            if (rows[partition] > 0) {
                onPut(static_cast<Block1Partition>(partition), rows[partition]);
            }
        }
    }
}

// Download, import and deletion of the archive. Yields the archive's date, or nothing when it has none or
// the fill was cancelled.
QCoro::Task<std::optional<QDateTime>> setupBlock1LocalDb(std::shared_ptr<const Directories> directories,
                                                         std::shared_ptr<LocalDb> db, QString url,
                                                         CancellationToken token,
                                                         std::shared_ptr<const std::atomic_bool> cancelled)
{
    try {
        const QDir folder(QDir(directories->applicationSupport()).filePath(u"block1"_s));
        const QString archivePath = folder.filePath(u"block1s.zip"_s);
        // What downloads cut short by a kill left beside the archive would otherwise pile up.
        storageRemoveLeftovers(archivePath);
        QCoro::Task<DownloadReply> download = downloadZip(std::move(url), archivePath, std::move(token));
        co_await download;
        if (cancelled->load()) {
            co_return std::nullopt;
        }
        // The entries are read straight from the archive; the folder only keeps the layout of the data folder.
        if (!folder.mkpath(u"output"_s)) {
            throw Block1ArchiveError(u"cannot create the folder "_s + folder.filePath(u"output"_s));
        }
        QCoro::Task<std::optional<QDateTime>> importing = importBlock1Archive(db, archivePath, cancelled);
        const std::optional<QDateTime> date = co_await importing;
        if (cancelled->load()) {
            // Kept: the next fill downloads it again in any case.
            co_return std::nullopt;
        }
        if (!QFile::remove(archivePath)) {
            throw Block1ArchiveError(u"cannot delete "_s + archivePath);
        }
        co_return date;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString text = exceptionText(error);
        debugPrint(text);
        throw Block1ImportError(text, error);
    }
}

} // namespace

QCoro::Task<std::optional<QDateTime>> importBlock1Archive(std::shared_ptr<LocalDb> db, QString archivePath,
                                                          std::shared_ptr<const std::atomic_bool> cancelled,
                                                          Block1ImportLimits limits, Block1PutObserver onPut)
{
    if (!cancelled) {
        cancelled = std::make_shared<const std::atomic_bool>(false);
    }
    // The load's transactions are not waited onto the disk one by one and its indexes are built at its end: a
    // fill that did not finish starts again from scratch.
    const QList<const SchemaBase *> schemas = block1PartSchemas();
    QCoro::Task<void> begun = db->beginBulkLoad(schemas);
    co_await begun;
    ReaderThread worker(std::make_shared<ArchiveReader>(std::move(archivePath), cancelled, limits));
    std::optional<QDateTime> date;
    bool stopped = false;
    std::exception_ptr failure;
    // The next batch is read while the current one is written, and no further: a reader running ahead
    // would hold the whole entry in memory.
    QFuture<ArchiveBatch> ahead = worker.next();
    bool pending = true;
    std::shared_ptr<const Block1PartLists> written;
    try {
        while (true) {
            QCoro::Task<ArchiveBatch> reading = fromReader(ahead);
            ArchiveBatch batch = co_await reading;
            pending = false;
            if (batch.error) {
                std::rethrow_exception(batch.error);
            }
            if (batch.kind == ArchiveBatch::Kind::end) {
                break;
            }
            if (batch.kind == ArchiveBatch::Kind::cancelled || (batch.entryStart && cancelled->load())) {
                stopped = true;
                break;
            }
            // The batch written before is let go with this request, on the worker.
            ahead = worker.next(std::move(written));
            pending = true;
            if (batch.entryStart && !date) {
                date = batch.entryDate;
            }
            auto parts = std::make_shared<const Block1PartLists>(std::move(batch.parts));
            written = parts;
            QCoro::Task<void> writing = writeBatch(db, std::move(parts), onPut);
            co_await writing;
            if (cancelled->load()) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (pending) {
        // Dropped, errors included: the worker is only let finish its batch.
        QCoro::Task<ArchiveBatch> dropped = fromReader(ahead);
        co_await dropped;
    }
    QCoro::Task<void> closed = fromReader(worker.finish());
    co_await closed;
    written.reset();
    // On every path: the batches written stay, and the indexes are built. What the caller writes after the
    // import (change times, the filled flag) must not outlive these rows: the end returns once they are on disk.
    try {
        QCoro::Task<void> ended = db->endBulkLoad();
        co_await ended;
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return stopped ? std::nullopt : date;
}

QCoro::Task<Block1FetchOutcome> fetchBlock1s(ProviderContainer &container, std::shared_ptr<LocalDb> db,
                                             CancellationToken token, std::shared_ptr<const std::atomic_bool> cancelled)
{
    const QDateTime fallback = container.clock().now();
    const std::shared_ptr<AddressSyncurlRepository> repository = container.read(addressSyncurlRepositoryProvider);
    const std::optional<ApiAdressSyncurl> sync = co_await repository->fetchSync();
    if (!sync) {
        throw std::runtime_error("failed: fetch block1s");
    }
    std::optional<QString> url;
    for (const QString &candidate : sync->urlList) {
        if (!candidate.isEmpty()) {
            url = candidate;
            break;
        }
    }
    if (!url) {
        co_return Block1FetchOutcome::noUrl;
    }
    const std::shared_ptr<const Directories> directories = container.read(directoriesProvider);
    QCoro::Task<std::optional<QDateTime>> setup =
        setupBlock1LocalDb(directories, std::move(db), *url, std::move(token), std::move(cancelled));
    const std::optional<QDateTime> date = co_await setup;
    const QString changedAt = dateTimeText(date.value_or(fallback));
    co_await SharedPreference::setString(PreferenceKey::kBlock1UpdatedAt, changedAt);
    co_await SharedPreference::setString(PreferenceKey::kTown2UpdatedAt, changedAt);
    co_await SharedPreference::setString(PreferenceKey::kTown1UpdatedAt, changedAt);
    co_await SharedPreference::setBool(PreferenceKey::kCleanupOldBlock1Id, true);
    co_return Block1FetchOutcome::imported;
}

} // namespace hv
