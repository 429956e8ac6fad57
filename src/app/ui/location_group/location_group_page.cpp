#include "ui/location_group/location_group_page.h"

#include "ui/common/menu/row_menu_bar.h"

using namespace Qt::StringLiterals;

namespace hv {

LocationGroupPage::LocationGroupPage(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"locationGroupPage"_s);
    RowMenuBar::frame(this, container, new QWidget, u"拠点グループ管理"_s);
}

LocationGroupPage::~LocationGroupPage() = default;

} // namespace hv
