#include "block_archive.h"

#include <stdexcept>

#include <QBuffer>
#include <QJsonValue>
#include <QStringBuilder>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace hv::dev {

namespace {

QByteArray csvRow(const QJsonObject &block)
{
    const auto number = [&block](const char *key) {
        return QByteArray::number(block.value(QLatin1StringView(key)).toDouble(), 'g', 17);
    };
    const auto text = [&block](const char *key) { return block.value(QLatin1StringView(key)).toString().toUtf8(); };
    return text("block1Code") % ',' % text("block1Name") % ',' % number("longitude") % ',' % number("latitude") % ',' %
           text("town2Code") % '\n';
}

void addEntry(QuaZip &zip, const QString &name, const QByteArray &content)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || file.write(content) != content.size()) {
        throw std::runtime_error("cannot write an archive entry");
    }
    file.close();
}

} // namespace

QByteArray buildBlockArchive(const QList<QJsonObject> &blocks, const QDateTime &madeAt, int rowsPerFile)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate)) {
            throw std::runtime_error("cannot create the block archive");
        }
        const QString prefix = u"block1s_" % madeAt.toString(u"yyyyMMdd_HHmmss") % u'_';
        for (qsizetype start = 0, part = 1; start < blocks.size(); start += rowsPerFile, ++part) {
            QByteArray content = "block1Code,block1Name,longitude,latitude,town2Code\n";
            for (qsizetype i = start; i < std::min(blocks.size(), start + rowsPerFile); ++i) {
                content += csvRow(blocks[i]);
            }
            addEntry(zip, prefix % QString::number(part) % u".csv", content);
        }
        zip.close();
    }
    return buffer.data();
}

} // namespace hv::dev
