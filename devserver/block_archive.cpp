/*
 * Streams block rows into a zip held in memory, split over numbered CSV entries. Rows are pulled
 * one at a time and gathered as text in a pending buffer, which is flushed to the open entry when
 * it grows large and again at the entry's end. A failed open or write throws, so no partial
 * archive is returned.
 */
#include "block_archive.h"

#include <optional>
#include <stdexcept>

#include <QBuffer>
#include <QStringBuilder>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace hv::dev {

namespace {

constexpr qsizetype kWriteChunk = 1 << 20;

void blockArchiveWrite(QuaZipFile &file, QByteArray &pending)
{
    if (file.write(pending) != pending.size()) {
        throw std::runtime_error("cannot write an archive entry");
    }
    pending.clear();
}

} // namespace

QByteArray buildBlockArchive(const BlockRowSource &rows, const QDateTime &madeAt, int rowsPerFile)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // The inner scope destroys the zip object before the buffer's bytes are returned.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate)) {
            throw std::runtime_error("cannot create the block archive");
        }
        const QString prefix = u"block1s_" % madeAt.toString(u"yyyyMMdd_HHmmss") % u'_';
        // Reading one row ahead shows whether another entry is needed: 12000 rows at 5000 a file
        // give three entries, exactly 5000 give one, and no rows give none.
        std::optional<BlockRow> row = rows();
        for (int part = 1; row; ++part) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(prefix % QString::number(part) % u".csv"))) {
                throw std::runtime_error("cannot write an archive entry");
            }
            QByteArray pending = blockCsvHeader();
            // The row fetched by the last step is carried into the next entry. rowsPerFile must be
            // at least 1, or no row is consumed and the outer loop never ends.
            for (int written = 0; row && written < rowsPerFile; ++written, row = rows()) {
                appendBlockCsvLine(pending, *row);
                if (pending.size() >= kWriteChunk) {
                    blockArchiveWrite(file, pending);
                }
            }
            blockArchiveWrite(file, pending);
            file.close();
            // close() returns nothing, so a failure while finishing the entry shows up only here.
            if (file.getZipError() != 0) {
                throw std::runtime_error("cannot write an archive entry");
            }
        }
        zip.close();
    }
    return buffer.data();
}

} // namespace hv::dev
