#include "ui/caution/delete_caution_page.h"

#include <utility>

#include <QHBoxLayout>

#include "ui/caution/caution_cancel_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

DeleteCautionPage::DeleteCautionPage(std::shared_ptr<const Caution> caution, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _caution(std::move(caution))
{
    setObjectName(u"deleteCautionPage"_s);
    addText(_caution->cautionName.value_or(QString()), AppStyle::kTitle);
    QHBoxLayout *buttons = addButtonRow();
    buttons->addWidget(new CautionCancelButton);
}

DeleteCautionPage::~DeleteCautionPage() = default;

QCoro::Task<std::optional<DialogActionType>> DeleteCautionPage::open(Navigator &navigator,
                                                                     std::shared_ptr<const Caution> caution)
{
    return navigator.push<DialogActionType>(new DeleteCautionPage(std::move(caution)),
                                            RouteOptions::dialog().withDismissable(false));
}

} // namespace hv
