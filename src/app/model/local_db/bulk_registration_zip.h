#pragma once

#include <optional>

#include <QString>

namespace hv {

// What reading a bulk-registration archive may cost. The CSV's cap is the archive's own upload limit,
// counted on the bytes inflated, since a small archive can inflate without end.
struct BulkRegistrationZipLimits {
    int maxEntries = 100'000;                  // directory entries, skipped ones included
    qint64 maxCsvBytes = 1024LL * 1024 * 1024; // the CSV entry inflated
    qint64 readChunkBytes = 64 * 1024;         // bytes taken from the archive per read
};

// The client's share of a bulk registration: the archive's "RP.csv", taken out to send it in the second request.
class BulkRegistrationZip final
{
public:
    BulkRegistrationZip() = delete;

    // Streams the first file entry whose name ends in "RP.csv" (case-sensitive, as the server chose it) from the
    // zip on disk into folder, under the entry name's last component made safe (still ending in "RP.csv"); the
    // raw name is never joined to a path. Folders, symbolic links and encrypted entries are not files. Returns
    // the written file's path, or nothing when there is no such entry or reading it failed (a damaged archive,
    // fewer bytes than the entry declares, a CRC mismatch, a broken cap); then nothing is left in folder.
    [[nodiscard]] static std::optional<QString> extractCsv(const QString &zipPath, const QString &folder,
                                                           const BulkRegistrationZipLimits &limits = {});

    // The entry name's last component (after "/" or "\") as a file name: sanitizePathComponent, and cut so that
    // it still ends in "RP.csv".
    [[nodiscard]] static QString csvFileName(const QString &entryName);
};

} // namespace hv
