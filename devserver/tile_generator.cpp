/*
 * Draws map tiles straight into the pixels of an image and encodes them in memory. A labelled tile
 * takes its hue from a number mixed from the coordinates, then gets grid lines and text, both
 * built from filled rectangles; a coded tile is one flat colour computed from the coordinates.
 * Nothing is kept between calls, so equal coordinates give equal pictures.
 */
#include "tile_generator.h"

#include <array>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

constexpr int kTileGeneratorSize = 256;

// 3 x 5 glyphs, one row of three bits per entry, top row first: the digits and "/".
constexpr std::array<std::array<int, 5>, 11> kGlyphs{{
    {0b111, 0b101, 0b101, 0b101, 0b111},
    {0b010, 0b110, 0b010, 0b010, 0b111},
    {0b111, 0b001, 0b111, 0b100, 0b111},
    {0b111, 0b001, 0b111, 0b001, 0b111},
    {0b101, 0b101, 0b111, 0b001, 0b001},
    {0b111, 0b100, 0b111, 0b001, 0b111},
    {0b111, 0b100, 0b111, 0b101, 0b111},
    {0b111, 0b001, 0b001, 0b001, 0b001},
    {0b111, 0b101, 0b111, 0b101, 0b111},
    {0b111, 0b101, 0b111, 0b001, 0b111},
    {0b001, 0b001, 0b010, 0b100, 0b100},
}};

// Clips to the tile on all four sides, so callers may pass rectangles that reach past the edge.
// The image must be 256 x 256 with 32-bit pixels, because each row is written as QRgb values.
void fillRect(QImage &image, int left, int top, int width, int height, QRgb colour)
{
    for (int y = std::max(0, top); y < std::min(kTileGeneratorSize, top + height); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = std::max(0, left); x < std::min(kTileGeneratorSize, left + width); ++x) {
            line[x] = colour;
        }
    }
}

void drawText(QImage &image, const QString &text, int left, int top, int scale, QRgb colour)
{
    int x = left;
    for (const QChar c : text) {
        // The slash is the eleventh glyph, index 10; digitValue gives -1 for a character that is
        // no digit, which is then skipped without leaving a gap.
        const int glyph = c == u'/' ? 10 : c.digitValue();
        if (glyph < 0) {
            continue;
        }
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The highest of the three bits is the left column. The top row of "1" is 0b010,
                // so only column 1 is filled: at scale 4, a 4 x 4 block starting 4 pixels right of
                // x.
                if (kGlyphs[glyph][row] & (0b100 >> column)) {
                    fillRect(image, x + column * scale, top + row * scale, scale, scale, colour);
                }
            }
        }
        // Three columns and a blank one: 16 pixels per character at scale 4.
        x += 4 * scale;
    }
}

// Modulo 256 in 0 to 255, also for negative values (C++'s % keeps the sign).
int byteOf(qint64 value)
{
    // For -20 the first remainder is -20, adding 256 gives 236, and the second remainder leaves it
    // at 236; 300 becomes 44.
    return static_cast<int>(((value % 256) + 256) % 256);
}

} // namespace

QImage generateLabelledImage(const QString &label, quint32 seed)
{
    // Both colours share one hue from 0 to 359; the grid is more saturated and darker, so it shows
    // on the background.
    const QRgb background = QColor::fromHsv(static_cast<int>(seed % 360), 40, 235).rgb();
    const QRgb grid = QColor::fromHsv(static_cast<int>(seed % 360), 60, 200).rgb();
    QImage image(kTileGeneratorSize, kTileGeneratorSize, QImage::Format_RGB32);
    image.fill(background);
    // Lines fall at 0, 64, 128 and 192; the right and bottom edges are left to the first lines of
    // the neighbouring tiles.
    for (int at = 0; at < kTileGeneratorSize; at += 64) {
        fillRect(image, at, 0, 1, kTileGeneratorSize, grid);
        fillRect(image, 0, at, kTileGeneratorSize, 1, grid);
    }
    drawText(image, label, 12, 12, 4, qRgb(40, 40, 40));
    return image;
}

QByteArray encodeImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray generateTilePng(int z, int x, int y)
{
    // Unsigned products wrap around without undefined behaviour, and the multiplications bind
    // before the XORs. Tile 1/0/0 gives 73856093, which is hue 293.
    const quint32 mix =
        static_cast<quint32>(z) * 73856093U ^ static_cast<quint32>(x) * 19349663U ^ static_cast<quint32>(y) * 83492791U;
    return encodeImage(generateLabelledImage(u"%1/%2/%3"_s.arg(z).arg(x).arg(y), mix), "PNG");
}

QRgb codedTileColour(int z, int x, int y)
{
    // Widened to 64 bits before multiplying, since 20 times a nine-digit z would overflow an int.
    return qRgb(byteOf(x), byteOf(y), byteOf(20 * (qint64(z) - 5)));
}

QByteArray generateCodedTilePng(int z, int x, int y)
{
    QImage image(kTileGeneratorSize, kTileGeneratorSize, QImage::Format_RGB32);
    image.fill(codedTileColour(z, x, y));
    return encodeImage(image, "PNG");
}

} // namespace hv::dev
