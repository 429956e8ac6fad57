#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/error_dialog_type.h"
#include "ui/common/kit/alert_dialog.h"

namespace hv {

class Navigator;

// The error message box: the warning image, the message of its kind and a close button, plus a retry
// button for errorWithRetry. Closes with ErrorDialogActionType.
class ErrorDialog final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorDialog)

public:
    explicit ErrorDialog(ErrorDialogType type, QWidget *parent = nullptr);
    ~ErrorDialog() override;

    // Shows the dialog on `navigator` and yields what it closed with (nothing when dismissed).
    static QCoro::Task<std::optional<ErrorDialogActionType>> show(Navigator &navigator, ErrorDialogType type,
                                                                  bool dismissable = true);
    static QString message(ErrorDialogType type);

private:
    void closeWith(ErrorDialogActionType action);
};

} // namespace hv
