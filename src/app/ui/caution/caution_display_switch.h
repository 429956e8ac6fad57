#pragma once

#include <QWidget>

#include "state/provider_container.h"

namespace hv {

class MapVisibilitySwitch;

// The display settings' row "注意情報を表示": shows whether the map draws caution markers and switches them
// on or off at once, without asking the server.
class CautionDisplaySwitch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionDisplaySwitch)

public:
    explicit CautionDisplaySwitch(ProviderContainer &container, QWidget *parent = nullptr);
    ~CautionDisplaySwitch() override;

    [[nodiscard]] MapVisibilitySwitch *row() const { return _row; }

private:
    MapVisibilitySwitch *_row;
};

} // namespace hv
