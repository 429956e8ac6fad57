#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace hv::dev {

// What one archive may unpack to, counted on the bytes inflated, never on the sizes the archive claims.
struct BulkZipLimits final {
    qint64 maxEntries = 100'000;
    qint64 maxFileBytes = 64LL * 1024 * 1024;
    qint64 maxTotalBytes = 1024LL * 1024 * 1024;
};

// A bulk-registration archive read from memory: its "RP.csv" as records, and its other files by name. No
// entry is ever written to disk; entries with parent steps, absolute names, drive letters, folders and
// symbolic links are skipped.
struct BulkZipContent final {
    // The server's refusal code ("UploadFileFormatIsError", "NoRpCsv", "ThereAreMultipleRpCsvs",
    // "NoDataInCsv"), or empty when the archive was read.
    QString refusal{};
    // The CSV's header and then its data rows; line numbers count from 1 at the header.
    QList<QStringList> records{};
    // Every other file entry under its full name, inflated.
    QHash<QString, QByteArray> files{};

    // The entry a file column names: its exact name, else the only entry with that last component.
    [[nodiscard]] const QByteArray *findFile(const QString &name) const;
};

// Reads the archive held in zip. A file entry whose name ends in "RP.csv" is the CSV; none or several are
// refused, as is a header without rows and anything that is no zip or breaks a limit.
[[nodiscard]] BulkZipContent readBulkZip(const QByteArray &zip, const BulkZipLimits &limits = {});

// RFC 4180 records of a CSV text: a leading BOM is dropped; lines end in CR LF or LF; quoted cells may hold
// commas, doubled quotes and line breaks. Its own reader, so that a fault of the client's writer shows.
[[nodiscard]] QList<QStringList> readCsvRecords(const QByteArray &text);

} // namespace hv::dev
