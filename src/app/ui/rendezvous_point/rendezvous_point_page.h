#pragma once

#include <memory>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/rendezvous_point.h"
#include "state/provider.h"

class QCheckBox;

namespace hv {

class ManagementListView;
class GpsSortCell;
class MultiDeleteRendezvousButton;
class RendezvousPointPageState;
class RendezvousPointPager;
struct User;

// The rendezvous-point management screen of the signed-in user (RP管理): the search conditions, the server's
// points a page at a time with the pager, the GPS sort and the ticks, and the dialogs that change points. After
// each change it searches the shown page again and pulls the change list into the local copy.
class RendezvousPointPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointPage)

public:
    // A row's height with its divider; scrolling back to an edited row goes to its index times this.
    static constexpr int kRowHeight = 65;

    RendezvousPointPage(ProviderContainer &container, std::shared_ptr<User> user, QWidget *parent = nullptr);
    ~RendezvousPointPage() override;

    [[nodiscard]] const std::shared_ptr<User> &user() const { return _user; }
    [[nodiscard]] ManagementListView *list() const { return _list; }

private:
    [[nodiscard]] RendezvousPointPageState &state() const;
    void showState();
    void scrollBackAfterEdit();

    QCoro::Task<> openAddModify(std::shared_ptr<const RendezvousPoint> point);
    QCoro::Task<> openUpload();
    QCoro::Task<> openExport();
    QCoro::Task<> openDeletion(std::shared_ptr<const RendezvousPoint> point);
    QCoro::Task<> openMultiDeletion();
    void openDetail(std::shared_ptr<const RendezvousPoint> point);
    // The row's point of the shown reply, or null.
    [[nodiscard]] std::shared_ptr<RendezvousPoint> pointAt(int row) const;

    ProviderContainer &_container;
    std::shared_ptr<User> _user;
    ProviderSubscription _state;
    ManagementListView *_list;
    MultiDeleteRendezvousButton *_multiDelete;
    QCheckBox *_selectAll;
    GpsSortCell *_sort;
    RendezvousPointPager *_pager;
};

} // namespace hv
