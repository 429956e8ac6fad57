#pragma once

// Bulk-registration archives for tests: the CSV text of records written as the input layout writes its cells;
// the zips come from zip_fixture.h. Link QuaZip::QuaZip.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "zip_fixture.h"

namespace hv::test {

// A cell as the input layout writes it: bare, or RFC-4180-quoted when it holds a comma, a quote or a line break.
inline QString bulkCsvCell(const QString &cell)
{
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\r') && !cell.contains(u'\n')) {
        return cell;
    }
    return u'"' + QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// The BOM and the records, lines joined by CR LF.
inline QByteArray csvOf(const QList<QStringList> &records)
{
    QStringList lines;
    for (const QStringList &record : records) {
        QStringList cells;
        for (const QString &cell : record) {
            cells << bulkCsvCell(cell);
        }
        lines << cells.join(u',');
    }
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8();
}

} // namespace hv::test
