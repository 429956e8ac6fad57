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
    explicit ChunkedWriter(QSaveFile &file) : _file(file) { _buffer.reserve(chunkBytes + 4096); }

    // The device is opened without QIODevice::Text, so the CR LF written here reaches the disk as it is.
    void line(const QStringList &cells)
    {
        if (!_first) {
            _buffer.append("\r\n");
        }
        _first = false;
        _buffer.append(cells.join(u',').toUtf8());
        if (_buffer.size() >= chunkBytes) {
            flush();
        }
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

QString generateCsv(ProviderContainer &container, const QList<std::shared_ptr<RendezvousPoint>> &points,
                    const QList<ExportCSVKey> &keys, const Location *location, bool forInput)
{
    const QString timestamp =
        DateFormatter::dateStringFromDateTime(container.clock().now().toLocalTime(), u"yyyyMMddHHmmss");
    const QString folder = container.read(directoriesProvider)->downloads();
    if (!QDir().mkpath(folder)) {
        throw CsvExportError("could not create the downloads folder " + folder.toStdString());
    }
    QSaveFile file(QDir(folder).filePath(csvFileName(timestamp)));
    if (!file.open(QIODevice::WriteOnly)) {
        throw CsvExportError("could not open " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
    }
    ChunkedWriter writer(file);
    writer.line(forInput ? generateTitleForInput() : generateTitle(keys));
    for (const auto &point : points) {
        writer.line(forInput ? csvRowStringsForInput(*point) : csvRowStrings(*point, keys, location));
    }
    writer.flush();
    if (!file.commit()) {
        throw CsvExportError("could not save " + file.fileName().toStdString() + ": " +
                             file.errorString().toStdString());
    }
    return file.fileName();
}

} // namespace hv
