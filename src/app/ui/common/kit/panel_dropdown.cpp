#include "ui/common/kit/panel_dropdown.h"

#include <algorithm>

#include <QComboBox>
#include <QListView>

#include "ui/common/app_style.h"
#include "ui/common/kit/form_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The open list's height the rows fill at most, so that it stays on the screen under a box low in the panel.
constexpr int kPanelDropdownListHeight = 600;

} // namespace

QString panelInputStyleSheet(const QString &selector)
{
    return u"%1 { background: %2; color: %3; border-radius: 6px; padding: 0 8px; font-size: 16px; }"_s.arg(
        selector, AppStyle::kWhite.name(), AppStyle::kBlack.name());
}

QComboBox *panelDropdown(const QString &name, QSize size)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setFixedSize(size);
    box->setStyleSheet(panelInputStyleSheet(u"QComboBox"_s) +
                       // A list under the box instead of the platform's menu over it, so that the height cap holds;
                       // the arrow's part without a square frame of its own, inside the rounded corners, where the
                       // expand icon sits.
                       u"QComboBox { combobox-popup: 0; }"
                       u"QComboBox::drop-down { border: none; width: 36px; }"
                       u"QComboBox::down-arrow { image: none; }"
                       u"QComboBox:disabled { background: %1; color: #C9C9C9; }"_s.arg(AppStyle::kDisabledFill.name()));
    box->setView(new QListView(box)); // the style sheet's popup cap needs a plain list view
    box->setMaxVisibleItems(std::max(1, kPanelDropdownListHeight / size.height()));
    FormDialog::showExpandIcon(box);
    return box;
}

} // namespace hv
