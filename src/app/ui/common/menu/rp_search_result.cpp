/*
 * Builds an empty, fixed-width widget that keeps the tap callback moved into it. The free function
 * returns it as a plain QWidget without a parent, so whoever receives it has to place it or delete
 * it.
 */
#include "ui/common/menu/rp_search_result.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kWidth = 552;

} // namespace

RpSearchResult::RpSearchResult(ProviderContainer &container, RendezvousPointResultTap onTapRendezvousPointResult,
                               QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTapRendezvousPointResult))
{
    Q_UNUSED(container)
    setObjectName(u"rpSearchResult"_s);
    setFixedWidth(kWidth);
}

RpSearchResult::~RpSearchResult() = default;

QWidget *rpSearchResult(ProviderContainer &container, RendezvousPointResultTap onTapRendezvousPointResult)
{
    return new RpSearchResult(container, std::move(onTapRendezvousPointResult));
}

} // namespace hv
