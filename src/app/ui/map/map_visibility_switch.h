#pragma once

#include <QString>
#include <QWidget>

#include "state/provider.h"

namespace hv {

class ToggleSwitch;

// One row of the display settings: the label on the left and a switch on the right that shows the flag and
// writes the new value when flipped. The row listens to the flag while it lives, so the flag keeps its value
// while the panel is folded or hidden.
class MapVisibilitySwitch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapVisibilitySwitch)

public:
    MapVisibilitySwitch(ProviderContainer &container, const QString &label, const StateProvider<bool> &provider,
                        QWidget *parent = nullptr);
    ~MapVisibilitySwitch() override;

    [[nodiscard]] QString label() const { return _label; }
    [[nodiscard]] ToggleSwitch *toggle() const { return _switch; }

private:
    QString _label;
    ToggleSwitch *_switch;
    ProviderSubscription _value;
};

} // namespace hv
