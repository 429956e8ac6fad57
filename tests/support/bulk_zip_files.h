#pragma once

// Bulk-registration archives for tests: the CSV text of records written as the input layout writes its cells,
// and a zip of named entries. Link QuaZip::QuaZip.

#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace hv::test {

using ZipEntries = QList<std::pair<QString, QByteArray>>;

// The zip's bytes: the entries stored uncompressed (so that random bytes keep their size and a test can find
// and change them in the archive), with UTF-8 names; empty when the zip cannot be made.
inline QByteArray zipOf(const ZipEntries &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdCreate)) {
        return {};
    }
    for (const auto &[name, body] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0)) {
            return {};
        }
        file.write(body);
        file.close();
    }
    zip.close();
    return bytes;
}

// The zip written to `path`; the path, or an empty text when it cannot be written.
inline QString writeZip(const QString &path, const ZipEntries &entries)
{
    const QByteArray bytes = zipOf(entries);
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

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
