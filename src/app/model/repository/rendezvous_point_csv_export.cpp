#include "model/repository/rendezvous_point_csv_export.h"

#include <QDir>
#include <QSaveFile>

#include "common/util/date_formatter.h"
#include "model/entity/rendezvous_point.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Large enough that a write call costs little, small enough that 100,000 rows never sit in memory at once.
constexpr qsizetype chunkBytes = 1 << 20;

class ChunkedWriter final
{
public:
    explicit ChunkedWriter(QSaveFile &file) : _file(file) { _buffer.reserve(chunkBytes + 64 * 1024); }

    // The device is opened without QIODevice::Text, so the CR LF written here reaches the disk as it is.
    QByteArray &line()
    {
        if (_buffer.size() >= chunkBytes) {
            flush();
        }
        if (!_first) {
            _buffer.append("\r\n");
        }
        _first = false;
        return _buffer;
    }

    void flush()
    {
        if (!_buffer.isEmpty() && _file.write(_buffer) != _buffer.size()) {
            throw CsvExportError("could not write " + _file.fileName().toStdString() + ": " +
                                 _file.errorString().toStdString());
        }
        _buffer.clear();
    }

private:
    QSaveFile &_file;
    QByteArray _buffer{"\xEF\xBB\xBF"};
    bool _first = true;
};

} // namespace

CsvExportJob csvExportJob(ProviderContainer &container, const QList<std::shared_ptr<RendezvousPoint>> &points,
                          const QList<ExportCSVKey> &keys, const Location *location, bool forInput)
{
    const QString timestamp =
        DateFormatter::dateStringFromDateTime(container.clock().now().toLocalTime(), u"yyyyMMddHHmmss");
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
    const QStringList title = job.forInput ? generateTitleForInput() : generateTitle(job.keys);
    writer.line().append(title.join(u',').toUtf8());
    if (job.forInput) {
        for (const auto &point : job.points) {
            appendCsvRowForInput(*point, writer.line());
        }
    } else {
        const ExportCsvRows rows(job.keys, job.location ? &*job.location : nullptr);
        for (const auto &point : job.points) {
            rows.append(*point, writer.line());
        }
    }
    writer.flush();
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
