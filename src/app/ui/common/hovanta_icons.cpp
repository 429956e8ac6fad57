// The drawing half of HovantaIcons (common/constant/hovanta_icons.h): it needs the font embedded in hv_ui.
#include "common/constant/hovanta_icons.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QtMath>

#include "common/util/log.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QPixmap drawGlyph(char16_t glyph, int pixelSize, const QColor &colour, qreal ratio)
{
    const int side = qCeil(pixelSize * ratio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(HovantaIcons::font(side));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QString(QChar(glyph)));
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

QFont HovantaIcons::font(int pixelSize)
{
    static const bool registered = [] {
        const int id = QFontDatabase::addApplicationFont(u":/hovanta/fonts/MaterialIcons-Regular.ttf"_s);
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
