/*
 * Ties one switch and one boolean flag both ways: the subscription carries the flag's changes to
 * the switch, and a click sets the flag in the container.
 */
#include "ui/map/map_visibility_switch.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/common/app_style.h"
#include "ui/common/toggle_switch.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMapVisibilitySwitchRowHeight = 58;
constexpr QMargins kMapVisibilitySwitchRowPadding{16, 0, 12, 0};

} // namespace

// The click handler keeps the addresses of `container` and `provider`, so both must outlive the
// row.
MapVisibilitySwitch::MapVisibilitySwitch(ProviderContainer &container, const QString &label,
                                         const StateProvider<bool> &provider, QWidget *parent)
    : QWidget(parent), _label(label), _switch(new ToggleSwitch)
{
    setObjectName(u"mapVisibilitySwitch"_s);
    setFixedHeight(kMapVisibilitySwitchRowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kMapVisibilitySwitchRowPadding);
    row->setSpacing(8);
    row->addWidget(AppStyle::kMapPanelLabel.label(label), 1);
    // The switch was created without a parent; adding it here makes the row its parent, which
    // deletes it.
    row->addWidget(_switch);

    _value = container.listen(provider, [this](bool, bool next) { _switch->setChecked(next); });
    // Shows the flag's present value at once, without waiting for a change.
    _switch->setChecked(container.read(provider));
    // Only a flip by the user writes: the flag's own changes come back through the listener.
    connect(_switch, &ToggleSwitch::clicked, this,
            [target = &container, flag = &provider](bool checked) { target->set(*flag, checked); });
}

MapVisibilitySwitch::~MapVisibilitySwitch() = default;

} // namespace hv
