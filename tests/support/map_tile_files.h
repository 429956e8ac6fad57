#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QtEndian>

#include "model/map/map_tile.h"
#include "model/repository/map_repository.h"
#include "platform/directories.h"
#include "platform/http/transport_error.h"
#include "state/app_directory_provider.h"
#include "state/provider.h"

// Tile files for the tests of the map's tile cache and tile layer.
namespace hv::test {

// The colour a test gives the tile z/x/y: R = x mod 256, G = y mod 256, B = 20 × (z − 5). Never white, so a
// white pixel on a painted map is one no tile covered.
inline QColor codedTileColor(int zoomLevel, int x, int y)
{
    const auto mod256 = [](int value) { return ((value % 256) + 256) % 256; };
    return {mod256(x), mod256(y), 20 * (zoomLevel - 5)};
}

inline QColor codedTileColor(const MapTile &tile)
{
    return codedTileColor(tile.zoomLevel, tile.x, tile.y);
}

// A flat image of one colour, as PNG.
inline QByteArray flatPng(QColor color, QSize size = {256, 256}, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray codedTilePng(const MapTile &tile)
{
    return flatPng(codedTileColor(tile));
}

// A PNG that is only a header declaring width × height pixels (8-bit RGB) and its end.
inline QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    const auto crc32 = [](const QByteArray &data) {
        std::uint32_t crc = 0xffffffffU;
        for (const char byte : data) {
            crc ^= static_cast<std::uint8_t>(byte);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
            }
        }
        return crc ^ 0xffffffffU;
    };
    const auto chunk = [&crc32](const QByteArray &type, const QByteArray &data) -> QByteArray {
        QByteArray length(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(data.size()), length.data());
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(type + data), crc.data());
        return length + type + data + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", header);
    png += chunk("IEND", {});
    return png;
}

// Writes the file, creating its folders; with `modified`, sets its modification time. Returns the time
// read back, since file systems round it.
inline QDateTime writeTileFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return {};
    }
    // Written out first: a write at close would date the file again.
    if (!file.flush()) {
        return {};
    }
    if (modified.isValid() && !file.setFileTime(modified, QFileDevice::FileModificationTime)) {
        return {};
    }
    file.close();
    return QFileInfo(path).lastModified();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below a tile cache's folder, hidden ones included, relative to that folder and sorted.
inline QStringList tileFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder + QStringLiteral("/map"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// A tile server that cannot be reached: every download fails.
class OfflineMapRepository final : public MapRepository
{
public:
    QCoro::Task<void> fetchMap(QString, QString) override
    {
        throw TransportError(TransportErrorKind::connectionError);
        co_return;
    }
};

// A tile cache below the folders that never downloads, for tests that show the map but not its tiles.
inline std::vector<ProviderOverride> offlineTileCache(std::shared_ptr<const Directories> directories)
{
    return {directoriesProvider.overrideWithValue(std::move(directories)),
            mapRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<MapRepository>(std::make_shared<OfflineMapRepository>()))};
}

} // namespace hv::test
