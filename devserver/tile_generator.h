#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

namespace hv::dev {

// A 256 x 256 picture: a colour chosen by seed, a grid and the label's digits and "/" drawn in block
// digits (other characters are skipped). Drawn pixel by pixel, so it needs no GUI application and no fonts.
[[nodiscard]] QImage generateLabelledImage(const QString &label, quint32 seed);
// The image in a file format Qt writes ("PNG", "JPG").
[[nodiscard]] QByteArray encodeImage(const QImage &image, const char *format);

// A 256 x 256 PNG for one tile: a colour and the tile's z/x/y drawn in block digits, the same bytes on
// every call. Drawn pixel by pixel, so it needs no GUI application and no fonts.
[[nodiscard]] QByteArray generateTilePng(int z, int x, int y);

// A 256 x 256 PNG of one flat colour that names the tile: red x, green y and blue 20 x (z - 5), each modulo 256
// in 0 to 255 (blue 20 to 240 for zoom levels 6 to 17). Lossless, so every pixel decodes to exactly that colour.
[[nodiscard]] QByteArray generateCodedTilePng(int z, int x, int y);
[[nodiscard]] QRgb codedTileColour(int z, int x, int y);

} // namespace hv::dev
