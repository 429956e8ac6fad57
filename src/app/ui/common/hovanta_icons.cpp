// The drawing half of HovantaIcons (common/constant/hovanta_icons.h): it needs the font embedded in hv_ui.
#include "common/constant/hovanta_icons.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QResource>
#include <QScreen>
#include <QtMath>

#include "common/util/log.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QStringView kFontResource = u":/hovanta/fonts/MaterialIcons-Regular.ttf";

// The embedded font at some size; invalid when the resource is missing.
const QRawFont &embeddedFont()
{
    static const QRawFont font = [] {
        // Stored uncompressed, the font is read in place, without a copy.
        QRawFont loaded(QResource(kFontResource.toString()).uncompressedData(), 24);
        if (!loaded.isValid()) {
            log.error(u"the icon font could not be loaded");
        }
        return loaded;
    }();
    return font;
}

// Glyphs are drawn straight from the embedded file, outside the font database: a font of the same family
// installed on the system cannot stand in, and no registration drops the font engines already loaded.
QPixmap drawGlyph(char16_t glyph, int pixelSize, const QColor &colour, qreal ratio)
{
    const int side = qCeil(pixelSize * ratio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QRawFont font = embeddedFont();
    const QList<quint32> indexes =
        font.isValid() ? font.glyphIndexesForString(QString(QChar(glyph))) : QList<quint32>();
    if (indexes.size() == 1 && indexes.first() != 0) {
        font.setPixelSize(side);
        // Centred as one line of text: its advance across, ascent plus descent down.
        const qreal advance = font.advancesForGlyphIndexes(indexes).value(0).x();
        const QPointF baseline((side - advance) / 2, (side - font.ascent() - font.descent()) / 2 + font.ascent());
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(indexes);
        run.setPositions({QPointF(0, 0)});
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(colour);
        painter.drawGlyphRun(baseline, run);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

QFont HovantaIcons::font(int pixelSize)
{
    static const bool registered = [] {
        const int id = QFontDatabase::addApplicationFont(kFontResource.toString());
        if (id < 0) {
            log.error(u"the icon font could not be loaded");
        }
        return id >= 0;
    }();
    Q_UNUSED(registered)
    QFont font(kFontFamily.toString());
    font.setPixelSize(pixelSize);
    // A missing glyph must show as missing, not as a letter of another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon HovantaIcons::icon(char16_t codePoint, int pixelSize, const QColor &colour)
{
    const char16_t glyph = fontCodePoint(codePoint);
    if (glyph == 0) {
        log.error(u"no icon for code point %1"_s.arg(static_cast<uint>(codePoint)));
        return {};
    }
    // One pixmap per device pixel ratio in use, so the glyph is drawn sharp rather than scaled.
    QList<qreal> ratios{1.0, 2.0};
    if (const QScreen *screen = QGuiApplication::primaryScreen();
        screen && !ratios.contains(screen->devicePixelRatio())) {
        ratios.append(screen->devicePixelRatio());
    }
    QIcon icon;
    for (const qreal ratio : ratios) {
        icon.addPixmap(drawGlyph(glyph, pixelSize, colour, ratio));
    }
    return icon;
}

} // namespace hv
