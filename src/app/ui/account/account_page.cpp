#include "ui/account/account_page.h"

#include "ui/common/menu/row_menu_bar.h"

using namespace Qt::StringLiterals;

namespace hv {

AccountPage::AccountPage(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"accountPage"_s);
    RowMenuBar::frame(this, container, new QWidget, u"アカウント管理"_s);
}

AccountPage::~AccountPage() = default;

} // namespace hv
