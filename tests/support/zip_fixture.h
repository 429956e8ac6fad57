#pragma once

// Zip archives for the tests of the archive readers (a test that includes this links QuaZip::QuaZip).

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <quazip/quacrc32.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace hv::test {

struct ZipEntry {
    QString name;
    QByteArray body;
    bool encrypted = false;
};

// The entries with UTF-8 names, stored uncompressed unless `method` is 8 (deflate), so that a test can find
// and change an entry's bytes in the archive; an encrypted entry takes the password "secret".
inline bool writeZip(QuaZip &zip, const QList<ZipEntry> &entries, int method = 0)
{
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdCreate)) {
        return false;
    }
    for (const ZipEntry &entry : entries) {
        QuaZipFile file(&zip);
        QuaCrc32 crc;
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.name), entry.encrypted ? "secret" : nullptr,
                       crc.calculate(entry.body), method)) {
            return false;
        }
        file.write(entry.body);
        file.close();
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

// Into a file; its path, or empty when it could not be written.
inline QString writeZip(const QString &path, const QList<ZipEntry> &entries, int method = 0)
{
    QuaZip zip(path);
    return writeZip(zip, entries, method) ? path : QString();
}

// In memory; empty when it could not be written.
inline QByteArray zipBytes(const QList<ZipEntry> &entries, int method = 0)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    return writeZip(zip, entries, method) ? bytes : QByteArray();
}

} // namespace hv::test
