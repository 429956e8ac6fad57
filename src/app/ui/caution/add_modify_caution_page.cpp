#include "ui/caution/add_modify_caution_page.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/extension/deg_min_sec_extension.h"
#include "ui/caution/caution_cancel_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kWidth = 480;
constexpr int kPartWidth = 96;

// One coordinate as three texts that cannot be edited, each followed by its unit.
QWidget *coordinateRow(const QString &key, const std::optional<DegMinSec> &value)
{
    const DegMinSecTexts texts = value ? DegMinSecExtension::displayEachValue(*value) : DegMinSecTexts{};
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const std::pair<QString, QString> parts[] = {
        {texts.degree, u"度"_s}, {texts.minute, u"分"_s}, {texts.second, u"秒"_s}};
    for (const auto &[text, unit] : parts) {
        auto *box = new QLineEdit(text);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(kPartWidth);
        AppStyle::kBody.apply(box);
        layout->addWidget(box);
        layout->addWidget(AppStyle::kBody.label(unit));
    }
    layout->addStretch(1);
    return row;
}

} // namespace

AddModifyCautionPage::AddModifyCautionPage(CautionPageType type, std::shared_ptr<const Caution> caution,
                                           QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _type(type), _caution(std::move(caution))
{
    setObjectName(u"addModifyCautionPage"_s);
    setFixedWidth(kWidth);
    addText(_caution->cautionId ? u"注意情報を編集"_s : u"注意情報を登録"_s, AppStyle::kTitle);
    column()->addWidget(AppStyle::kBodyBold.label(u"緯度（北緯）"_s));
    column()->addWidget(coordinateRow(u"latitudeDms"_s, _caution->latitudeDms));
    column()->addWidget(AppStyle::kBodyBold.label(u"経度（東経）"_s));
    column()->addWidget(coordinateRow(u"longitudeDms"_s, _caution->longitudeDms));

    QHBoxLayout *buttons = addButtonRow();
    buttons->addWidget(new CautionCancelButton);
}

AddModifyCautionPage::~AddModifyCautionPage() = default;

RouteOptions AddModifyCautionPage::routeOptions(CautionPageType type)
{
    const RouteOptions options = RouteOptions::dialog().withDismissable(false);
    if (type == CautionPageType::add) {
        return options.withBarrier(RouteBarrier::transparent()).withAlignment({1, -1});
    }
    return options;
}

QCoro::Task<std::optional<DialogActionType>> AddModifyCautionPage::open(ProviderContainer &, Navigator &navigator,
                                                                        CautionPageType type,
                                                                        std::shared_ptr<const Caution> caution)
{
    return navigator.push<DialogActionType>(new AddModifyCautionPage(type, std::move(caution)), routeOptions(type));
}

} // namespace hv
