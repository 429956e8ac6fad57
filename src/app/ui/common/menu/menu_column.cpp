/*
 * Builds the skeleton of a menu column and hands back two empty layouts for the caller to fill.
 * From the top come the header row, the entries, a stretch and the foot, so entries grow down from
 * the header while the foot stays at the bottom.
 */
#include "ui/common/menu/menu_column.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMenuColumnHeaderHeight = 88;
constexpr int kMenuColumnLogoHeight = 32;
// The logo alone lines up with the entries' icons; after a leading button it keeps to the button.
constexpr int kMenuColumnHeaderPadding = 24;
constexpr int kHeaderPaddingWithLeading = 12;
constexpr int kEntryRightMargin = 12;
constexpr int kMenuColumnBottomPadding = 24;

QLabel *menuLogo()
{
    QLabel *label = AppStyle::imageLabel(AppStyle::kMenuLogo, kMenuColumnLogoHeight);
    label->setObjectName(u"menuLogo"_s);
    return label;
}

} // namespace

MenuColumn layOutMenuColumn(QWidget *column, QWidget *leading)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, kEntryRightMargin, kMenuColumnBottomPadding);
    layout->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(kMenuColumnHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(leading ? kHeaderPaddingWithLeading : kMenuColumnHeaderPadding, 0, 0, 0);
    if (leading) {
        headerRow->addWidget(leading);
    }
    headerRow->addWidget(menuLogo());
    // The stretch takes the rest of the width and so keeps the button and logo together at the
    // left.
    headerRow->addStretch();
    layout->addWidget(header);

    // Both layouts have no parent until addLayout gives them to the column's layout, which then
    // owns them; the caller must not delete them.
    const MenuColumn parts{new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout *part : {parts.entries, parts.foot}) {
        part->setSpacing(0);
        layout->addLayout(part);
        // Only the entries are followed by a stretch, which puts the free space between the two
        // parts.
        if (part == parts.entries) {
            layout->addStretch();
        }
    }
    return parts;
}

} // namespace hv
