#include "ui/caution/detail_caution_page.h"

#include <utility>

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "state/connectivity_state.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMenuButtonSize = 40;
constexpr int kMenuIconSize = 24;

} // namespace

DetailCautionPage::DetailCautionPage(ProviderContainer &container, std::shared_ptr<const Caution> caution,
                                     std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : DetailOverMapFrame(container, isShowDetailCautionProvider, caution->cautionName.value_or(QString()), parent),
      _caution(std::move(caution)), _onEdit(std::move(onEdit)), _onDelete(std::move(onDelete)),
      _menuButton(new QToolButton), _menu(new QMenu(this))
{
    setObjectName(u"detailCautionPage"_s);
    _menuButton->setObjectName(u"cautionMenuButton"_s);
    _menuButton->setFixedSize(kMenuButtonSize, kMenuButtonSize);
    _menuButton->setAutoRaise(true);
    _menuButton->setIcon(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    _menuButton->setIconSize(QSize(kMenuIconSize, kMenuIconSize));
    headerActions()->addWidget(_menuButton);

    QAction *edit = _menu->addAction(u"編集"_s);
    edit->setObjectName(u"edit"_s);
    QAction *remove = _menu->addAction(u"削除"_s);
    remove->setObjectName(u"delete"_s);
    connect(edit, &QAction::triggered, this, [this] { closeThen(_onEdit); });
    connect(remove, &QAction::triggered, this, [this] { closeThen(_onDelete); });
    // popup, not exec: the menu must not run an event loop of its own.
    connect(_menuButton, &QToolButton::clicked, this,
            [this] { _menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height()))); });
    body()->addStretch(1);

    _role = container.listen(map_page::userRoleProvider, [this](UserRole, UserRole) { updateMenu(); });
    _online = container.listen(onlineStateProvider, [this](bool, bool) { updateMenu(); });
    updateMenu();
}

DetailCautionPage::~DetailCautionPage() = default;

void DetailCautionPage::updateMenu()
{
    const bool offered =
        container().read(map_page::userRoleProvider) == UserRole::cs && container().read(onlineStateProvider);
    _menuButton->setVisible(offered);
    for (QAction *action : _menu->actions()) {
        action->setEnabled(offered);
    }
}

void DetailCautionPage::closeThen(const std::function<void()> &action)
{
    // Copied first: closing deletes this page later, and the action may outlive it.
    const std::function<void()> run = action;
    closeDetail();
    if (run) {
        run();
    }
}

} // namespace hv
