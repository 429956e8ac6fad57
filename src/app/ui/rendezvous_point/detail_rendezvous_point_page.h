#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "common/constant/detail_rendezvous_point_page_type.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"
#include "ui/common/attachment/detail_attachments.h"
#include "ui/rendezvous_point/detail_over_map_frame.h"

class QToolButton;
class QVBoxLayout;

namespace hv {

// The top of the detail below its code line: the add-to-memo button (in the frame's header) and the kana and
// the name with a divider. The button shows, opened from the map, for a cs user online while today's memo can
// be made; it follows the login, the connection and the memo.
class DetailRendezvousPointHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailRendezvousPointHeader)

public:
    DetailRendezvousPointHeader(ProviderContainer &container, std::shared_ptr<const RendezvousPoint> point,
                                DetailRendezvousPointPageType type, QToolButton *addButton, QWidget *parent = nullptr);
    ~DetailRendezvousPointHeader() override;

private:
    void updateButton();
    void addToFlightMemo();

    ProviderContainer &_container;
    std::shared_ptr<const RendezvousPoint> _point;
    DetailRendezvousPointPageType _type;
    QToolButton *_addButton;
    ProviderSubscription _user;
    ProviderSubscription _online;
    ProviderSubscription _memo;
};

// The rendezvous-point detail: the codes, kana and name, then a scrolling body with the point's fields, the
// bearing line from the user's base, the reference PDFs and the vicinity photos, two to a row. The attachments
// are checked once per opening: a file on disk is shown from there, a missing one from the server while online
// (and downloaded again in the background), offline not at all. The close button lowers
// isShowDetailRendezvousPointPageProvider, clears the map's selected point and closes the detail.
class DetailRendezvousPointPage final : public DetailOverMapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailRendezvousPointPage)

public:
    DetailRendezvousPointPage(ProviderContainer &container, std::shared_ptr<const RendezvousPoint> point,
                              std::shared_ptr<const User> user, DetailRendezvousPointPageType type,
                              QWidget *parent = nullptr);
    ~DetailRendezvousPointPage() override;

    [[nodiscard]] const std::shared_ptr<const RendezvousPoint> &point() const { return _point; }
    [[nodiscard]] DetailRendezvousPointPageType type() const { return _type; }

    // The attachments as the checks left them; empty until each check has run.
    [[nodiscard]] const QList<AttachmentEntry> &referenceFiles() const { return _attachments->referenceFiles(); }
    [[nodiscard]] const QList<AttachmentEntry> &vicinityPhotoFiles() const
    {
        return _attachments->vicinityPhotoFiles();
    }

protected:
    void onClose() override;

private:
    void addRows(QVBoxLayout *rows);

    std::shared_ptr<const RendezvousPoint> _point;
    std::shared_ptr<const User> _user;
    DetailRendezvousPointPageType _type;
    DetailAttachments *_attachments = nullptr;
};

} // namespace hv
