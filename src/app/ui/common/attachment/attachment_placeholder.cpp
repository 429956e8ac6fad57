/*
 * Builds the small shared widgets of the attachment views: the grey box shown in place of a
 * missing attachment, the underlined link button and the viewers' close button. The two button
 * factories return widgets without a parent, so the caller has to put them into a layout or give
 * them one.
 */
#include "ui/common/attachment/attachment_placeholder.h"

#include <QPushButton>
#include <QToolButton>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QColor kAttachmentPlaceholderBox{0xE0, 0xE0, 0xE0};
constexpr TextStyle kPlaceholderText{12, QFont::Normal, AppStyle::kBlack};

} // namespace

AttachmentPlaceholder::AttachmentPlaceholder(QWidget *parent) : QLabel(parent)
{
    setObjectName(u"attachmentPlaceholder"_s);
    // Plain text keeps QLabel from detecting markup and keeps the line break in the text.
    setTextFormat(Qt::PlainText);
    setText(kText.toString());
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    kPlaceholderText.apply(this);
    // A label does not paint its Window colour by itself; without this the grey set below would
    // not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kAttachmentPlaceholderBox);
    setPalette(colours);
}

AttachmentPlaceholder::~AttachmentPlaceholder() = default;

QPushButton *attachmentLink(const QString &text, const QColor &colour, int pixelSize)
{
    // Names come from the server: an "&" is shown, never taken as a mnemonic.
    auto *link = new QPushButton(QString(text).replace(u'&', u"&&"_s));
    dressAsAttachmentLink(link, colour, pixelSize);
    return link;
}

// Leaves the text alone, so a caller that sets its own text must double each "&" itself, as
// attachmentLink does: "A&B.pdf" becomes "A&&B.pdf".
void dressAsAttachmentLink(QPushButton *link, const QColor &colour, int pixelSize)
{
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = link->font();
    font.setPixelSize(pixelSize);
    font.setUnderline(true);
    link->setFont(font);
    // HexArgb keeps the alpha of `colour`; opaque black, for example, is written as #ff000000.
    link->setStyleSheet(
        u"QPushButton { border: none; background: transparent; padding: 0; color: %1; text-align: left; }"
        u"QPushButton:disabled { color: %2; }"_s.arg(colour.name(QColor::HexArgb), AppStyle::kThemeDisabled.name()));
}

QToolButton *viewerCloseButton()
{
    constexpr int kSize = 36;
    auto *close = new QToolButton;
    close->setObjectName(u"closeButton"_s);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(HovantaIcons::icon(HovantaIcons::close, kSize, AppStyle::kWhite));
    close->setIconSize(QSize(kSize, kSize));
    close->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    return close;
}

} // namespace hv
