#include "ui/caution/delete_caution_page.h"

#include <utility>

#include <QHBoxLayout>

#include "ui/common/navigator.h"
#include "ui/common/outlined_button.h"

using namespace Qt::StringLiterals;

namespace hv {

DeleteCautionPage::DeleteCautionPage(std::shared_ptr<const Caution> caution, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _caution(std::move(caution))
{
    setObjectName(u"deleteCautionPage"_s);
    addText(_caution->cautionName.value_or(QString()), AppStyle::kTitle);
    QHBoxLayout *buttons = addButtonRow();
    auto *cancel = new OutlinedButton(u"キャンセル"_s, AppStyle::blackFontButton(), AppStyle::kButtonLabel);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, DialogActionType::cancel);
        }
    });
    buttons->addWidget(cancel);
}

DeleteCautionPage::~DeleteCautionPage() = default;

QCoro::Task<std::optional<DialogActionType>> DeleteCautionPage::open(Navigator &navigator,
                                                                     std::shared_ptr<const Caution> caution)
{
    return navigator.push<DialogActionType>(new DeleteCautionPage(std::move(caution)),
                                            RouteOptions::dialog().withDismissable(false));
}

} // namespace hv
