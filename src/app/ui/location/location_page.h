#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/location.h"
#include "state/provider_element.h"

namespace hv {

class ManagementListView;
class ProviderContainer;

// The base list of the company (拠点管理) in the management frame: every base the server holds, with
// "登録", and "編集" and "削除" on each row. The page keeps the base form alive for its dialogs; a deletion
// dialog, however it closes, reloads the list (while the session lives and the page shows), while the form dialog
// reloads it itself after a save.
class LocationPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationPage)

public:
    explicit LocationPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LocationPage() override;

private:
    void openForm(const std::shared_ptr<const Location> &location);
    QCoro::Task<> openDeletion(std::shared_ptr<const Location> location);
    void fetchLocations();

    ProviderContainer &_container;
    ManagementListView *_list;
    ProviderSubscription _form;
};

} // namespace hv
