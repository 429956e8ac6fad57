/*
 * Dresses an outlined button for delete actions, setting its label, style and icon once in the
 * constructor.
 */
#include "ui/common/kit/delete_button.h"

#include "common/constant/hovanta_icons.h"

using namespace Qt::StringLiterals;

namespace hv {

DeleteButton::DeleteButton(QWidget *parent)
    : OutlinedButton(u"削除する"_s, AppStyle::redNewFontButton(), AppStyle::kDeleteLabel, parent)
{
    // Shared by both calls, so the icon is requested at its display size.
    constexpr int kIconSize = 24;
    setIcon(HovantaIcons::icon(HovantaIcons::delete_, kIconSize, AppStyle::kDanger));
    setIconSize(QSize(kIconSize, kIconSize));
}

DeleteButton::~DeleteButton() = default;

} // namespace hv
