#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QList>
#include <QString>

#include "model/entity/location.h"
#include "model/entity/rendezvous_point_csv.h"

namespace hv {

class ProviderContainer;
struct RendezvousPoint;

// The export file could not be written: no downloads folder, or a write or commit that failed (a
// spreadsheet holding the old file open, a full disk). The text names the file, never its contents.
class CsvExportError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One export file as plain values: read from the container on the UI thread, written on any thread.
struct CsvExportJob final {
    QString folder;
    QString fileName;
    QList<std::shared_ptr<RendezvousPoint>> points;
    QList<ExportCSVKey> keys;
    std::optional<Location> location;
    bool forInput = false;
    // Set from any thread to stop the writing: no file is left.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// Reads the downloads folder and the clock's time, which names the file "RP_export_<local time>.csv".
// Throws the DirectoryError of a platform without a downloads folder.
CsvExportJob csvExportJob(ProviderContainer &container, const QList<std::shared_ptr<RendezvousPoint>> &points,
                          const QList<ExportCSVKey> &keys, const Location *location, bool forInput);

// Writes the points in the export layout (the ticked keys, the computed columns from location) or, with
// forInput, in the input layout into the folder, created when missing. The file is UTF-8 with a BOM, lines
// joined by CR LF with none after the last, and appears only complete: it is written through a QSaveFile in
// chunks and committed at the end. Touches neither the container nor any widget, so it runs on a worker
// thread while the points stay unchanged. The job's cancel is checked between blocks of rows and before the
// commit. Returns the file's path, or an empty text when cancelled; throws CsvExportError.
QString writeCsv(const CsvExportJob &job);

// csvExportJob and writeCsv in one go, on the calling thread.
QString generateCsv(ProviderContainer &container, const QList<std::shared_ptr<RendezvousPoint>> &points,
                    const QList<ExportCSVKey> &keys, const Location *location, bool forInput);

} // namespace hv
