#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "model/entity/caution.h"
#include "ui/common/attachment/detail_attachments.h"
#include "ui/rendezvous_point/detail_over_map_frame.h"

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace hv {

// The caution detail: its name, then a scrolling body with the remarks, the position, the reference PDFs (a row
// only when there are some) and the vicinity photos, two to a row. The attachments are checked once per
// opening, each as soon as its stored rows have loaded: a file on disk is shown from there, a missing one from
// the server while online (and downloaded again in the background), offline not at all. A cs user who is online (the
// role the map read from the preferences after its first frame) gets a menu with "編集" and "削除": each lowers
// isShowDetailCautionProvider, closes the detail, then runs the map's edit or delete action. The close button
// lowers the flag and closes the detail.
class DetailCautionPage final : public DetailOverMapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailCautionPage)

public:
    DetailCautionPage(ProviderContainer &container, std::shared_ptr<const Caution> caution,
                      std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent = nullptr);
    ~DetailCautionPage() override;

    [[nodiscard]] const std::shared_ptr<const Caution> &caution() const { return _caution; }

    // The attachments as the checks left them; empty until each check has run.
    [[nodiscard]] const QList<AttachmentEntry> &referenceFiles() const { return _attachments->referenceFiles(); }
    [[nodiscard]] const QList<AttachmentEntry> &vicinityPhotoFiles() const
    {
        return _attachments->vicinityPhotoFiles();
    }

private:
    void updateMenu();
    // Lowers the flag and closes the detail, then runs the action: the detail is gone by then.
    void closeThen(const std::function<void()> &action);

    std::shared_ptr<const Caution> _caution;
    std::function<void()> _onEdit;
    std::function<void()> _onDelete;
    QToolButton *_menuButton;
    QMenu *_menu;
    QVBoxLayout *_rows;
    DetailAttachments *_attachments = nullptr;
    ProviderSubscription _role;
    ProviderSubscription _online;
};

} // namespace hv
