#pragma once

#include <memory>

#include "model/entity/app_version.h"
#include "ui/common/kit/alert_dialog.h"

namespace hv {

class UrlOpener;

// Asks the user to install the version the server names. "更新" opens its download address every time it is
// pressed and leaves the dialog open; "閉じる", offered only when the update is not mandatory, closes it with
// DialogActionType::cancel. Only an https address is opened (http only on this machine, for a development
// server): the address comes from the server, and a file, network share or custom-scheme address would go
// to whatever program the system has for it.
class VersionUpDialog final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionUpDialog)

public:
    VersionUpDialog(const AppVersion &version, std::shared_ptr<UrlOpener> opener, QWidget *parent = nullptr);
    ~VersionUpDialog() override;

private:
    std::shared_ptr<UrlOpener> _opener;
};

} // namespace hv
