#pragma once

#include <memory>
#include <vector>

#include "model/entity/rendezvous_point.h"
#include "state/provider.h"
#include "ui/common/kit/form_dialog.h"

namespace hv {

class EditingRendezvousPointNotifier;
class RendezvousPointFormRightColumn;

// The rendezvous-point form, "RPを登録" without a point and "RPを編集" with one: three equal columns of fields
// (at most 1324 wide, scrolling as a whole), the reference PDFs and vicinity photos uploaded as they are
// picked and shown as chips, "登録する" or "変更する" while the form is ready, and "キャンセル". After its first
// show it fills itself from the point. A save closes it with add; a refused GPS number shows the red note
// under it; any other failure shows the error dialog once; either way the input stays and the button waits for
// the next change.
class AddModifyRendezvousPointPage final : public FormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyRendezvousPointPage)

public:
    AddModifyRendezvousPointPage(ProviderContainer &container, std::shared_ptr<const RendezvousPoint> point,
                                 QWidget *parent = nullptr);
    ~AddModifyRendezvousPointPage() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUp();
    void onFormChanged();
    void submit();

    ProviderContainer &_container;
    std::shared_ptr<const RendezvousPoint> _point;
    EditingRendezvousPointNotifier *_form = nullptr;
    RendezvousPointFormRightColumn *_right = nullptr;
    bool _setUp = false;
    std::vector<ProviderSubscription> _subscriptions;
};

} // namespace hv
