#pragma once

#include "ui/common/kit/outlined_button.h"

namespace hv {

// "キャンセル" of the caution dialogs: closes the route that holds it with DialogActionType::cancel.
class CautionCancelButton final : public OutlinedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionCancelButton)

public:
    explicit CautionCancelButton(QWidget *parent = nullptr);
    ~CautionCancelButton() override;
};

} // namespace hv
