/*
 * Sets up an empty panel that stores the reset callback and hands it out through
 * onTapResetButton().
 */
#include "ui/common/menu/rp_search_condition.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace hv {

RpSearchCondition::RpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton,
                                     QWidget *parent)
    : QWidget(parent), _onTapResetButton(std::move(onTapResetButton))
{
    Q_UNUSED(container)
    setObjectName(u"rpSearchCondition"_s);
}

RpSearchCondition::~RpSearchCondition() = default;

// The panel has no parent yet, so the caller must give it one or delete it.
QWidget *rpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton)
{
    return new RpSearchCondition(container, std::move(onTapResetButton));
}

} // namespace hv
