#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/caution_page_type.h"
#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "state/provider.h"
#include "ui/common/kit/alert_dialog.h"

namespace hv {

class Navigator;
struct RouteOptions;

// The caution form, 480 wide and closed only by its own buttons. For now it shows the title ("注意情報を登録"
// for a caution without an id, "注意情報を編集" otherwise), the given position as degree, minute and second
// texts that cannot be edited, and "キャンセル", which closes it with cancel.
class AddModifyCautionPage final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyCautionPage)

public:
    AddModifyCautionPage(CautionPageType type, std::shared_ptr<const Caution> caution, QWidget *parent = nullptr);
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

private:
    CautionPageType _type;
    std::shared_ptr<const Caution> _caution;
};

// How the map opens the caution form; the references are used before the first suspension only.
using AddModifyCautionOpener = std::function<QCoro::Task<std::optional<DialogActionType>>(
    ProviderContainer &container, Navigator &navigator, CautionPageType type, std::shared_ptr<const Caution> caution)>;

// The way in to the caution form for the map's edit action and its caution placing; tests answer in its
// place.
inline constexpr Provider<AddModifyCautionOpener> addModifyCautionPageProvider{
    [](Ref) -> AddModifyCautionOpener { return &AddModifyCautionPage::open; }};

} // namespace hv
