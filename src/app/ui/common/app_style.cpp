/*
 * Turns the shared style constants into Qt objects: fonts, palettes, labels, button styles, scaled
 * images and style sheets. A label made from a text style gets its font and colour through the
 * same path as any other widget the style is applied to. The style sheets take their colours from
 * the constants too, so a changed constant reaches them without further edits.
 */
#include "ui/common/app_style.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <QtMath>

#include "ui/common/bundled_images.h"

using namespace Qt::StringLiterals;

namespace hv {

QFont TextStyle::font() const
{
    QFont font(AppStyle::kFontFamily.toString());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return font;
}

void TextStyle::apply(QWidget *widget) const
{
    widget->setFont(font());
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Without a colour group this sets the disabled colour too, so a styled widget does not
        // turn to the theme's grey when disabled.
        palette.setColor(role, colour);
    }
    widget->setPalette(palette);
}

// The label has no parent, so it belongs to the caller until a layout or parent takes it.
QLabel *TextStyle::label(const QString &text, Qt::Alignment alignment) const
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    apply(label);
    return label;
}

const ButtonStyle &AppStyle::blackFontButton()
{
    // The values follow the struct's order: label, border, fill, radius, size.
    static const ButtonStyle style{kBlack, kBlack, kWhite, kButtonRadius, QSize(160, kButtonHeight)};
    return style;
}

const ButtonStyle &AppStyle::redNewFontButton()
{
    static const ButtonStyle style{kDanger, kDanger, kWhite, kButtonRadius, QSize(160, kButtonHeight)};
    return style;
}

const ButtonStyle &AppStyle::blueCopyButton()
{
    static const ButtonStyle style{kWhite, kPrimary, kPrimary, 10, QSize(40, 40)};
    return style;
}

const ButtonStyle &AppStyle::whiteAddFlightMemoButton()
{
    static const ButtonStyle style{kPrimary, kPrimary, kWhite, 10, QSize(40, 40)};
    return style;
}

QLabel *AppStyle::imageLabel(QStringView resource, int height)
{
    const qreal ratio = qApp->devicePixelRatio();
    // Scaled to device pixels, rounded up, then tagged with the ratio so that it is laid out in
    // logical ones: a height of 56 at ratio 1.5 gives 84 pixels, shown as 56.
    QImage image = BundledImages::image(resource).scaledToHeight(qCeil(height * ratio), Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    auto *label = new QLabel;
    label->setPixmap(QPixmap::fromImage(std::move(image)));
    return label;
}

QString AppStyle::loginInputStyleSheet()
{
    // lineedit-password-character 8226 is "•".
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: 0 12px; lineedit-password-character: 8226; }"
                          "QLineEdit:focus { border: 2px solid %5; padding: 0 11px; }")
        .arg(kLoginInputFill.name(), kBlack.name(), kLoginInputBorder.name(), QString::number(kOutlinedButtonRadius),
             kLoginInputFocusBorder.name());
}

QString AppStyle::loginLinkStyleSheet()
{
    // Hover and focus change only the colour, so the link keeps its size.
    return QStringLiteral("QPushButton { border: none; background: transparent; color: %1; text-decoration: underline;"
                          " padding: 4px 0; }"
                          "QPushButton:hover, QPushButton:focus { color: %2; }")
        .arg(kLoginMutedText.name(), kWhite.name());
}

} // namespace hv
