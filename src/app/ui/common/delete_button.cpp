/*
 * An outlined button in the danger colour, its icon drawn at the same size the button shows it, so
 * that it is not scaled.
 */
#include "ui/common/delete_button.h"

#include "common/constant/hovanta_icons.h"

namespace hv {

DeleteButton::DeleteButton(QWidget *parent)
    : OutlinedButton(QStringLiteral("削除する"), AppStyle::redNewFontButton(), AppStyle::kDeleteLabel, parent)
{
    constexpr int kIconSize = 24;
    setIcon(HovantaIcons::icon(HovantaIcons::delete_, kIconSize, AppStyle::kDanger));
    setIconSize(QSize(kIconSize, kIconSize));
}

DeleteButton::~DeleteButton() = default;

} // namespace hv
