/*
 * Unpacks a registration archive in memory and parses the CSV in it. readBulkZip walks the
 * entries, passes over those that skipped() rejects, inflates the others under the limits and
 * sorts them into the CSV and the named files. A broken limit or a failed read throws LimitBroken,
 * which becomes a refusal with no content. The CSV is parsed by readCsvRecords once the walk has
 * shown that there is exactly one.
 */
#include "bulk_zip_reader.h"

#include <QBuffer>
#include <QRegularExpression>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

constexpr quint32 kDosDirectory = 0x10;

// Cuts at either kind of slash. Without one both searches give -1, so mid(0) returns the whole
// name.
QString lastComponent(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1);
}

// An entry that is no plain file, or whose name would point outside the archive's own tree.
bool skipped(const QuaZipFileInfo64 &info)
{
    // ".." counts only as a whole path component, so a..b.jpg is accepted. A colon anywhere
    // rejects the name.
    const QString &name = info.name;
    static const QRegularExpression separators(u"[/\\\\]"_s);
    return name.isEmpty() || name.endsWith(u'/') || name.endsWith(u'\\') || (info.externalAttr & kDosDirectory) != 0 ||
           info.isSymbolicLink() || name.startsWith(u'/') || name.startsWith(u'\\') || name.contains(u':') ||
           name.split(separators).contains(u".."_s);
}

// Stands for failed reads as well as broken limits; readBulkZip answers both with the same
// refusal.
class LimitBroken final
{};

// The entry's bytes, counted as they inflate; a bad CRC or a broken limit ends the read.
QByteArray inflate(QuaZip &zip, qint64 &total, const BulkZipLimits &limits)
{
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) {
        throw LimitBroken{};
    }
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 read = entry.read(chunk, sizeof chunk);
        if (read < 0) {
            throw LimitBroken{};
        }
        if (read == 0) {
            break;
        }
        total += read;
        // Tested before the append, so bytes never grows past the limit. total belongs to the
        // caller and runs on across entries.
        if (bytes.size() + read > limits.maxFileBytes || total > limits.maxTotalBytes) {
            throw LimitBroken{};
        }
        bytes.append(chunk, read);
    }
    entry.close();
    // The checksum is compared when the entry is closed, so the error can be read only after
    // close().
    if (entry.getZipError() != UNZ_OK) {
        throw LimitBroken{};
    }
    return bytes;
}

} // namespace

// "1.jpg" finds photos/1.jpg, but gives null when both a/1.jpg and b/1.jpg exist. The pointer
// refers into files and is good only while files lives unchanged.
const QByteArray *BulkZipContent::findFile(const QString &name) const
{
    if (const auto exact = files.constFind(name); exact != files.constEnd()) {
        return &*exact;
    }
    const QByteArray *only = nullptr;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (lastComponent(it.key()) == name) {
            if (only) {
                return nullptr;
            }
            only = &it.value();
        }
    }
    return only;
}

BulkZipContent readBulkZip(const QByteArray &zipBytes, const BulkZipLimits &limits)
{
    BulkZipContent content;
    QByteArray copy = zipBytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip)) {
        content.refusal = u"UploadFileFormatIsError"_s;
        return content;
    }
    std::optional<QByteArray> csv;
    int csvCount = 0;
    qint64 entries = 0;
    qint64 total = 0;
    try {
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            // Counted before the skip test, so folders and other skipped entries use up the limit
            // too.
            if (++entries > limits.maxEntries) {
                throw LimitBroken{};
            }
            QuaZipFileInfo64 info;
            if (!zip.getCurrentFileInfo(&info) || skipped(info)) {
                continue;
            }
            QByteArray bytes = inflate(zip, total, limits);
            // Case matters, and the ending is enough: data/MyRP.csv counts as the CSV, rp.csv as
            // an ordinary file. Further CSVs are inflated and counted, but their bytes are
            // dropped.
            if (info.name.endsWith(u"RP.csv"_s)) {
                if (++csvCount == 1) {
                    csv = std::move(bytes);
                }
            } else {
                content.files.insert(info.name, std::move(bytes));
            }
        }
        // goToNextFile returns false both at the end and on an error; the error code tells them
        // apart.
        if (zip.getZipError() != UNZ_OK) {
            throw LimitBroken{};
        }
    } catch (const LimitBroken &) {
        // Replaces the whole content, so files read before the failure are dropped.
        content = BulkZipContent{u"UploadFileFormatIsError"_s};
        return content;
    }
    if (csvCount == 0) {
        content.refusal = u"NoRpCsv"_s;
    } else if (csvCount > 1) {
        content.refusal = u"ThereAreMultipleRpCsvs"_s;
    } else {
        content.records = readCsvRecords(*csv);
        if (content.records.size() < 2) {
            content.refusal = u"NoDataInCsv"_s;
        }
    }
    return content;
}

QList<QStringList> readCsvRecords(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // Left in place, the mark would become part of the first title and hide an opening quote.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    QList<QStringList> records;
    QStringList record;
    QString cell;
    bool quoted = false;
    // Set once the cell has a character or an opening quote. It makes a later quote plain text, as
    // in 5"x, and keeps a quoted empty cell at the end of the text from being lost.
    bool cellStarted = false;
    const auto endCell = [&] {
        record.append(cell);
        cell.clear();
        cellStarted = false;
    };
    const auto endRecord = [&] {
        endCell();
        records.append(record);
        record.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, a doubled quote is one quote character: "a""b" reads as a"b.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"' && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (c == u',') {
            endCell();
        } else if (c == u'\n' || (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')) {
            if (c == u'\r') {
                ++i;
            }
            endRecord();
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    // No line break after the last line; a trailing one ends no further record.
    if (cellStarted || !record.isEmpty() || !cell.isEmpty()) {
        endRecord();
    }
    return records;
}

} // namespace hv::dev
