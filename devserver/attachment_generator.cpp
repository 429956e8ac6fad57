/*
 * Builds small attachment files in memory from a base name and an extension. generateAttachment
 * picks the format by the lowercased extension, makes the body and takes the media type from
 * attachmentContentType, so a new format needs a branch in both functions. The name supplies the
 * visible text and, hashed, the image seed.
 */
#include "attachment_generator.h"

#include <QCryptographicHash>
#include <QList>

#include "tile_generator.h"

namespace hv::dev {

namespace {

// A valid one-page PDF whose page shows the text; the cross-reference table is computed from the objects.
QByteArray onePagePdf(const QByteArray &text)
{
    const QByteArray content = "BT /F1 24 Tf 72 760 Td (" + text + ") Tj ET";
    // Position sets the object number: index 0 is written as object 1, and references such as 4 0
    // R rely on this order.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's first byte; the first
        // is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // Entries must be exactly 20 bytes, hence the zero padding and the space before the
        // newline.
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

quint32 seedOf(const QString &name)
{
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    // Joins two hash bytes into 0 to 65535: 0x12 and 0xF0 give 0x12F0. The uchar casts prevent
    // sign extension of bytes from 0x80 up.
    return static_cast<quint32>(static_cast<uchar>(hash.at(0))) << 8 | static_cast<uchar>(hash.at(1));
}

} // namespace

std::optional<GeneratedFile> generateAttachment(const QString &baseName, const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == u"jpg" || ext == u"jpeg") {
        return GeneratedFile{encodeImage(generateLabelledImage(baseName, seedOf(baseName)), "JPG"),
                             attachmentContentType(ext)};
    }
    if (ext == u"png") {
        return GeneratedFile{encodeImage(generateLabelledImage(baseName, seedOf(baseName)), "PNG"),
                             attachmentContentType(ext)};
    }
    if (ext == u"pdf") {
        // Only printable ASCII goes into the PDF string; the names the server hands out are ASCII.
        QByteArray text = baseName.toLatin1();
        // Parentheses delimit a PDF string and a backslash starts an escape, so a(1) is shown as
        // a_1_.
        text.replace('(', '_').replace(')', '_').replace('\\', '_');
        return GeneratedFile{onePagePdf("Reference " + text), attachmentContentType(ext)};
    }
    if (ext == u"zip") {
        // An archive with no entries: just the end-of-central-directory record.
        QByteArray zip("PK\x05\x06", 4);
        // Zero counts, sizes and comment length complete the 22-byte record.
        zip += QByteArray(18, '\0');
        return GeneratedFile{zip, attachmentContentType(ext)};
    }
    return std::nullopt;
}

QByteArray attachmentContentType(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == u"jpg" || ext == u"jpeg") {
        return "image/jpeg";
    }
    if (ext == u"png") {
        return "image/png";
    }
    if (ext == u"pdf") {
        return "application/pdf";
    }
    if (ext == u"zip") {
        return "application/zip";
    }
    return "application/octet-stream";
}

} // namespace hv::dev
