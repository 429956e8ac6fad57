#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/location_group.h"

namespace hv {

class ManagementListView;
class ProviderContainer;

// The location groups of the company (拠点グループ管理): name, kind and member bases of each, with the
// dialogs that register, change and delete a group. The list is the shared group list; it is fetched again
// after a save and after any deletion dialog.
class LocationGroupPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationGroupPage)

public:
    explicit LocationGroupPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LocationGroupPage() override;

    // The member bases' names joined by "、"; empty without a member list.
    [[nodiscard]] static QString memberNames(const LocationGroup &group);

private:
    QCoro::Task<> add();
    QCoro::Task<> edit(std::shared_ptr<LocationGroup> group);
    QCoro::Task<> remove(std::shared_ptr<LocationGroup> group);
    void reload();

    ProviderContainer &_container;
    ManagementListView *_list;
};

} // namespace hv
