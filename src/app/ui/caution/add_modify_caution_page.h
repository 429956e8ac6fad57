#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/caution_page_type.h"
#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "state/provider.h"
#include "ui/common/kit/form_dialog.h"

namespace hv {

class EditingCautionNotifier;
class FormAttachments;
class Navigator;
struct RouteOptions;

// The caution form, 480 wide, scrolling as a whole, and closed only by its own buttons: the name, the remarks,
// the position as degrees, minutes and seconds, the reference PDFs and the vicinity photos (uploaded as they
// are picked, shown as chips), "登録する" (a caution without id) or "変更する", and "キャンセル". After its first
// show it fills itself from the caution. A save closes it with add; a failed save shows the error dialog and
// keeps the input, the save button disabled until the next change. A refused or failed pick shows the error
// dialog of its first raised flag once.
class AddModifyCautionPage final : public FormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyCautionPage)

public:
    AddModifyCautionPage(ProviderContainer &container, CautionPageType type, std::shared_ptr<const Caution> caution,
                         QWidget *parent = nullptr);
    ~AddModifyCautionPage() override;

    [[nodiscard]] CautionPageType type() const { return _type; }
    [[nodiscard]] const std::shared_ptr<const Caution> &caution() const { return _caution; }

    // Placed by the page kind: at the top right over a transparent barrier for add, so the map with the new
    // caution's pin stays visible, and centred over the usual barrier for modify.
    [[nodiscard]] static RouteOptions routeOptions(CautionPageType type);
    // Shows the form on the navigator and yields what it closed with (add after a save, cancel).
    static QCoro::Task<std::optional<DialogActionType>> open(ProviderContainer &container, Navigator &navigator,
                                                             CautionPageType type,
                                                             std::shared_ptr<const Caution> caution);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildFields();
    QWidget *coordinateRow(const QString &key, bool latitude);
    void setUp();
    void onFormChanged();
    // An edit of a field the form does not check, a pick or a removed chip: the form evaluates its readiness.
    void onEdited();
    void submit();

    ProviderContainer &_container;
    CautionPageType _type;
    std::shared_ptr<const Caution> _caution;
    EditingCautionNotifier *_form = nullptr;
    FormAttachments *_attachments = nullptr;
    bool _setUp = false;
    std::vector<ProviderSubscription> _subscriptions;
};

// How the map opens the caution form; the references are used before the first suspension only.
using AddModifyCautionOpener = std::function<QCoro::Task<std::optional<DialogActionType>>(
    ProviderContainer &container, Navigator &navigator, CautionPageType type, std::shared_ptr<const Caution> caution)>;

// The way in to the caution form for the map's edit action and its caution placing; tests answer in its
// place.
inline constexpr Provider<AddModifyCautionOpener> addModifyCautionPageProvider{
    [](Ref) -> AddModifyCautionOpener { return &AddModifyCautionPage::open; }};

} // namespace hv
