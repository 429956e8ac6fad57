#include "ui/location/location_page.h"

#include "ui/common/menu/row_menu_bar.h"

using namespace Qt::StringLiterals;

namespace hv {

LocationPage::LocationPage(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"locationPage"_s);
    RowMenuBar::frame(this, container, new QWidget, u"拠点管理"_s);
}

LocationPage::~LocationPage() = default;

} // namespace hv
