#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace hv::dev {

// The body and media type of a generated attachment file.
struct GeneratedFile {
    QByteArray body{};
    QByteArray contentType{};
};

// A file for a download URL's name, the same bytes on every call: a labelled picture for jpg, jpeg and png,
// a one-page PDF naming the file, an empty zip archive. Nothing for any other extension.
[[nodiscard]] std::optional<GeneratedFile> generateAttachment(const QString &baseName, const QString &extension);

// The media type a download of the extension is served with: those of the generated files, else
// application/octet-stream.
[[nodiscard]] QByteArray attachmentContentType(const QString &extension);

} // namespace hv::dev
