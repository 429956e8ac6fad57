/*
 * Makes a label with the logo scaled for the screen: at a device pixel ratio of 1.5 the image
 * becomes 48 pixels high, and setting that ratio on it shows it 32 px high.
 */
#include "ui/common/menu/menu_logo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QtMath>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kLogoHeight = 32;

} // namespace

QLabel *menuLogo()
{
    QPixmap image(u":/"_s + AppStyle::kMenuLogo.toString());
    const qreal ratio = qApp->devicePixelRatio();
    image = image.scaledToHeight(qCeil(kLogoHeight * ratio), Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    auto *label = new QLabel;
    label->setObjectName(u"menuLogo"_s);
    label->setPixmap(image);
    return label;
}

} // namespace hv
