#pragma once

#include <memory>
#include <stdexcept>

#include <QList>
#include <QString>

#include "model/entity/rendezvous_point_csv.h"

namespace hv {

class ProviderContainer;
struct Location;
struct RendezvousPoint;

// The export file could not be written: no downloads folder, or a write or commit that failed (a
// spreadsheet holding the old file open, a full disk). The text names the file, never its contents.
class CsvExportError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes the points in the export layout (the ticked keys, the computed columns from location) or, with
// forInput, in the input layout, to "RP_export_<local time>.csv" in the downloads folder, created when
// missing. The time is taken from the container's clock when writing starts. The file is UTF-8 with a BOM,
// lines joined by CR LF with none after the last, and appears only complete: it is written through a
// QSaveFile in chunks and committed at the end. Returns the file's path; throws CsvExportError or the
// DirectoryError of a platform without a downloads folder.
QString generateCsv(ProviderContainer &container, const QList<std::shared_ptr<RendezvousPoint>> &points,
                    const QList<ExportCSVKey> &keys, const Location *location, bool forInput);

} // namespace hv
