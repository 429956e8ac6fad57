#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include "bulk_zip_reader.h"
#include "demo_data.h"

// The service's reading of a bulk-registration CSV in the input layout: the checks behind its "DataError" and
// the rendezvous point each checked row stands for.
namespace hv::dev {

// The input layout's 37 column titles, in order.
[[nodiscard]] const QStringList &bulkCsvTitles();

// The faulty lines of records (the header first, line 1), one dataErrors row each: {row, amountOfErrorColumns,
// errorColumns: [{column, value, errorMessage}]}. A header that is not the 37 titles is the only row. With an
// archive, every file column must name one of its entries (a PDF in the reference columns, a JPEG in the photo
// columns); without one (the registration itself, which carries no files) the file columns are not read.
[[nodiscard]] QJsonArray checkBulkRows(const QList<QStringList> &records, const DemoData &demo,
                                       const BulkZipContent *archive);

// The additionalInfo of a "DataError": the count of faulty lines and their rows.
[[nodiscard]] QJsonObject dataErrorInfo(const QJsonArray &rows);

// One faulty line's row with a single column.
[[nodiscard]] QJsonObject dataErrorRow(qsizetype line, const QString &column, const QString &value,
                                       const QString &message);

// The names in a checked data row's reference (PDF) and photo (JPEG) columns, empty cells left out, in order.
[[nodiscard]] QStringList bulkReferenceFiles(const QStringList &cells);
[[nodiscard]] QStringList bulkPhotoFiles(const QStringList &cells);

// The points the checked data rows stand for, in order, without ids and attachments: the texts, the codes of
// the base, prefecture and city from their names, the DMS parts and the decimal position.
[[nodiscard]] QList<QJsonObject> bulkPoints(const QList<QStringList> &records, const DemoData &demo);

} // namespace hv::dev
