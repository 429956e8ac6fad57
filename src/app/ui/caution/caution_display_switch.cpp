/*
 * Wraps one map visibility switch, tied to isShowCautionMarkerProvider, in a layout without
 * margins; the row is made without a parent and gets this widget as parent through the layout.
 */
#include "ui/caution/caution_display_switch.h"

#include <QVBoxLayout>

#include "ui/map/map_page.h"
#include "ui/map/map_visibility_switch.h"

using namespace Qt::StringLiterals;

namespace hv {

CautionDisplaySwitch::CautionDisplaySwitch(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _row(new MapVisibilitySwitch(container, u"注意情報を表示"_s, isShowCautionMarkerProvider))
{
    setObjectName(u"cautionDisplaySwitch"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_row);
}

CautionDisplaySwitch::~CautionDisplaySwitch() = default;

} // namespace hv
