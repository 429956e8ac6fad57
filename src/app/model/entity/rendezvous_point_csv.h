#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "model/entity/distance_azimuth.h"

namespace hv {

struct Location;
struct RendezvousPoint;
class CsvLine;

// The columns a user can tick for the export layout. The declaration order is the order of the columns in
// the file; none marks an unticked box and never reaches a row.
enum class ExportCSVKey {
    locationName,
    managementCode,
    gpsNumber,
    mapPage,
    gpsNumberAndMapPage,
    rendezvousPointName,
    rendezvousPointNameRubi,
    fireHeadquarters,
    naming,
    owner,
    phoneNumber,
    address,
    latitude,
    longitude,
    latitudeDMS,
    longitudeDMS,
    surfaceAndSpace,
    elevation,
    azimuth,
    distanceNm,
    distanceKm,
    flightTime,
    precausions,
    remarks,
    rendezvousPointType,
    rendezvousPointStatus,
    adiz,
    registeredAt,
    rendezvousPointBubbleBackgroundColor,
    none,
};

// What one export row knows beyond its point: the geodesic from the user's base, when there is a base.
struct ExportRowContext final {
    std::optional<DistanceAzimuth> fromBase{};
    double baseSpeedKt = 0;
    // HeliSpeed::ktTokilometerPerHour(baseSpeedKt), converted once per file.
    double baseSpeedKmh = 0;
};

// Appends one key's cells, quoted, to a line.
using ExportCellsFunction = void (*)(const RendezvousPoint &point, const ExportRowContext &context, CsvLine &line);

struct ExportCSVColumn final {
    ExportCSVKey key;
    std::array<QStringView, 3> titles;
    qsizetype titleCount;
    // The text of the key's box in the export dialog.
    QStringView label;
    ExportCellsFunction cells;
};

// One entry per key but none, in declaration order.
[[nodiscard]] std::span<const ExportCSVColumn> exportCsvColumns();
[[nodiscard]] const ExportCSVColumn *exportCsvColumn(ExportCSVKey key);

// Every key but none, in declaration order.
[[nodiscard]] QList<ExportCSVKey> allExportCsvKeys();

// The export layout's header cells, quoted, in the table's order whatever the order of keys.
[[nodiscard]] QStringList generateTitle(const QList<ExportCSVKey> &keys);
// The input layout's 37 titles.
[[nodiscard]] QStringList generateTitleForInput();
// "RP_export_" + timestamp + ".csv".
[[nodiscard]] QString csvFileName(QStringView timestamp);

// One export row: each cell quoted, text cells guarded so that a spreadsheet never reads them as formulas.
// The bearing, distances and flight time are measured from location; without one they are empty.
[[nodiscard]] QStringList csvRowStrings(const RendezvousPoint &point, const QList<ExportCSVKey> &keys,
                                        const Location *location);
// One input row of 37 cells, the values as they are so the file registers back unchanged; only a cell that
// would break the row (a comma, a double quote, a line break) is quoted.
[[nodiscard]] QStringList csvRowStringsForInput(const RendezvousPoint &point);

// The rows of one export file, written straight as UTF-8 bytes (the cells of csvRowStrings joined by commas,
// no line break), with no text held per cell: the ticked columns and the base are settled once for the file.
// It holds plain values only, so a worker thread can use it.
class ExportCsvRows final
{
public:
    ExportCsvRows(const QList<ExportCSVKey> &keys, const Location *location);

    void append(const RendezvousPoint &point, QByteArray &out) const;

private:
    friend QStringList csvRowStrings(const RendezvousPoint &, const QList<ExportCSVKey> &, const Location *);
    void append(const RendezvousPoint &point, QByteArray &out, QList<qsizetype> *cellStarts) const;

    std::vector<ExportCellsFunction> _cells;
    bool _measured = false;
    double _baseLatitude = 0;
    double _baseLongitude = 0;
    double _baseSpeedKt = 0;
    double _baseSpeedKmh = 0;
};

// The cells of csvRowStringsForInput joined by commas, as UTF-8 bytes with no line break.
void appendCsvRowForInput(const RendezvousPoint &point, QByteArray &out);

} // namespace hv
