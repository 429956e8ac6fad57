#include "ui/common/menu/menu_column.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kHeaderHeight = 88;
constexpr int kLogoHeight = 32;
// The logo alone lines up with the entries' icons; after a leading button it keeps to the button.
constexpr int kHeaderPadding = 24;
constexpr int kHeaderPaddingWithLeading = 12;
constexpr int kEntryRightMargin = 12;
constexpr int kBottomPadding = 24;

QLabel *menuLogo()
{
    QLabel *label = AppStyle::imageLabel(AppStyle::kMenuLogo, kLogoHeight);
    label->setObjectName(u"menuLogo"_s);
    return label;
}

} // namespace

MenuColumn layOutMenuColumn(QWidget *column, QWidget *leading)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, kEntryRightMargin, kBottomPadding);
    layout->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(leading ? kHeaderPaddingWithLeading : kHeaderPadding, 0, 0, 0);
    if (leading) {
        headerRow->addWidget(leading);
    }
    headerRow->addWidget(menuLogo());
    headerRow->addStretch();
    layout->addWidget(header);

    const MenuColumn parts{new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout *part : {parts.entries, parts.foot}) {
        part->setSpacing(0);
        layout->addLayout(part);
        if (part == parts.entries) {
            layout->addStretch();
        }
    }
    return parts;
}

} // namespace hv
