#include "ui/common/menu/search_address/search_address_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

QString selectedFullAddressName(const QString &prefecture, const QString &city, const QString &town1,
                                const QString &town2, const QString &block1)
{
    QString name = prefecture + city;
    if (town1 != u"（大字なし）"_s) {
        name += town1;
    }
    if (town2 != u"(字・地番なし)"_s) {
        name += town2;
    }
    return name + block1;
}

namespace search_address_detail {

QString watchFullAddressName(Ref ref)
{
    return selectedFullAddressName(
        ref.watch(_selectedAddressPrefectureNameProvider), ref.watch(_selectedAddressCityNameProvider),
        ref.watch(_selectedAddressTown1NameProvider), ref.watch(_selectedAddressTown2NameProvider),
        ref.watch(_selectedAddressBlock1NameProvider));
}

} // namespace search_address_detail

} // namespace hv
