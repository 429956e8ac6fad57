#pragma once

#include "ui/common/kit/outlined_button.h"

namespace hv {

// The red "削除する" button of every delete action, with the delete icon. Connect `clicked`.
class DeleteButton final : public OutlinedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteButton)

public:
    explicit DeleteButton(QWidget *parent = nullptr);
    ~DeleteButton() override;
};

} // namespace hv
