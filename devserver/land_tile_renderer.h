#pragma once

#include <vector>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRgb>

#include "land_rings.h"

namespace hv::dev {

// Draws 256 x 256 Web Mercator tiles (z/x/y, y counted from the north) of land over sea from land rings. The
// rings are filled together with the even-odd rule, so holes need no marking; everything outside the box is
// sea. Tiles whose x and y are both multiples of 4 carry the data's credit at their foot, so every view of a
// few tiles shows it. render() and renderPng() only read, so any number of threads may call them at once; the
// same tile gives the same bytes every time. Text needs a QGuiApplication (the offscreen platform will do).
class LandTileRenderer final
{
public:
    static constexpr QRgb kSea = 0xffaad3df;
    static constexpr QRgb kLand = 0xfff2efe9;
    static constexpr QRgb kCreditText = 0xff6e6e6e;
    // Deeper tiles are drawn as sea: beyond this, 2^z no longer fits the arithmetic.
    static constexpr int kMaxZoom = 30;

    explicit LandTileRenderer(const QList<LandRing> &rings, const QRectF &box = kLandBox);

    [[nodiscard]] QImage render(int z, int x, int y) const;
    [[nodiscard]] QByteArray renderPng(int z, int x, int y) const;

    // The credit the data's licence asks for; tiles, the server's help and its README carry it.
    static QString credit();

private:
    // A ring in world units (x east and y south, 0 to 1 across the Web Mercator square) with its bounds.
    struct Ring {
        QList<QPointF> points;
        QRectF bounds;
    };

    std::vector<Ring> _rings;
    QRectF _box; // world units
};

} // namespace hv::dev
