#include "ui/common/menu/search_address/search_address_view.h"

using namespace Qt::StringLiterals;

namespace hv {

SearchAddressView::SearchAddressView(ProviderContainer &container, QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(container)
    setObjectName(u"SearchAddressView"_s);
}

SearchAddressView::~SearchAddressView() = default;

} // namespace hv
