#pragma once

#include <QByteArray>
#include <QImage>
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

} // namespace hv::dev
