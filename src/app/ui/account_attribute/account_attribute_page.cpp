#include "ui/account_attribute/account_attribute_page.h"

#include "ui/common/menu/row_menu_bar.h"

using namespace Qt::StringLiterals;

namespace hv {

AccountAttributePage::AccountAttributePage(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"accountAttributePage"_s);
    RowMenuBar::frame(this, container, new QWidget, u"アカウント属性管理"_s);
}

AccountAttributePage::~AccountAttributePage() = default;

} // namespace hv
