#include "model/local_db/bulk_registration_zip.h"

#include <QDir>
#include <QSaveFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include "common/util/log.h"
#include "common/util/path_component.h"
#include "model/local_db/zip_entry.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QStringView kCsvSuffix = u"RP.csv";

bool isFile(const QuaZipFileInfo64 &info)
{
    return !isFolderEntry(info) && !info.isSymbolicLink() && !info.isEncrypted();
}

// Streams the current entry into file; false on a read error, a broken cap, a size other than the declared one or
// a CRC mismatch.
bool copyEntry(QuaZip &zip, QSaveFile &file, quint64 declaredBytes, const BulkRegistrationZipLimits &limits)
{
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray buffer(static_cast<qsizetype>(std::max<qint64>(1, limits.readChunkBytes)), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 read = entry.read(buffer.data(), buffer.size());
        if (read < 0) {
            return false;
        }
        if (read == 0) {
            break;
        }
        total += read;
        if (total > limits.maxCsvBytes || file.write(buffer.constData(), read) != read) {
            return false;
        }
    }
    // A CRC mismatch shows only once the entry has been read to its end and closed, and the CRC is checked only
    // when every declared byte came: an entry whose data ends early would pass cut, or altered.
    entry.close();
    return static_cast<quint64>(total) == declaredBytes && entry.getZipError() == UNZ_OK;
}

} // namespace

QString BulkRegistrationZip::csvFileName(const QString &entryName)
{
    const qsizetype cut = std::max(entryName.lastIndexOf(u'/'), entryName.lastIndexOf(u'\\'));
    const QString last = entryName.mid(cut + 1);
    const QString safe = sanitizePathComponent(last);
    if (safe.endsWith(kCsvSuffix)) {
        return safe;
    }
    // Cut for length (or changed at its end): keep the suffix the server looks for, shorten the stem.
    const QString stem = leadingPartWithin(last.chopped(kCsvSuffix.size()), kMaxPathComponentBytes - kCsvSuffix.size());
    return sanitizePathComponent(stem) + kCsvSuffix;
}

std::optional<QString> BulkRegistrationZip::extractCsv(const QString &zipPath, const QString &folder,
                                                       const BulkRegistrationZipLimits &limits)
{
    QuaZip zip(zipPath);
    // Names without the UTF-8 flag would otherwise decode with the locale's codec.
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip)) {
        debugPrint(u"bulk registration: cannot open the zip (zip error %1)"_s.arg(zip.getZipError()));
        return std::nullopt;
    }
    int entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (++entries > limits.maxEntries) {
            debugPrint(u"bulk registration: more than %1 entries"_s.arg(limits.maxEntries));
            return std::nullopt;
        }
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            return std::nullopt;
        }
        if (!info.name.endsWith(kCsvSuffix) || !isFile(info)) {
            continue;
        }
        QSaveFile file(QDir(folder).filePath(csvFileName(info.name)));
        if (!file.open(QIODevice::WriteOnly) || !copyEntry(zip, file, info.uncompressedSize, limits) ||
            !file.commit()) {
            debugPrint(u"bulk registration: cannot take out the CSV entry"_s);
            return std::nullopt;
        }
        return file.fileName();
    }
    return std::nullopt;
}

} // namespace hv
