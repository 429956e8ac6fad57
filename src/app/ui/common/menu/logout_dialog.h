#pragma once

#include "ui/common/kit/alert_dialog.h"

namespace hv {

// Asks before a logout; closes with DialogActionType::logout or DialogActionType::cancel.
class LogoutDialog final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoutDialog)

public:
    explicit LogoutDialog(QWidget *parent = nullptr);
    ~LogoutDialog() override;

    QSize sizeHint() const override;
};

} // namespace hv
