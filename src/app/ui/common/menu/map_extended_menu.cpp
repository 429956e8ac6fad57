/*
 * Builds the wide menu from the list in menusProvider and rebuilds its entries whenever that list
 * changes. Taps go to the MenuNotifier obtained in the constructor. The data sync entry differs
 * from the rest: it carries a check box that follows isValidAddressUpdateProvider, and the
 * subscription for it lasts only until the next rebuild.
 */
#include "ui/common/menu/map_extended_menu.h"

#include <utility>

#include <QCheckBox>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "state/local_db_update_flags.h"
#include "ui/common/app_style.h"
#include "ui/common/menu/logout_menu_button.h"
#include "ui/common/menu/map_menu.h"
#include "ui/common/menu/menu_column.h"
#include "ui/common/menu/menu_entry_button.h"
#include "ui/common/menu/menu_notifier.h"
#include "ui/common/provider/menus_provider.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr QSize kCloseButton(56, 48);
constexpr int kMapExtendedMenuIconSize = 24;
constexpr int kShownEntries = 4;
// The data sync entry holds its label and the check box row below it.
constexpr int kSyncEntryHeight = 88;
constexpr int kSyncContentRaise = 12;
constexpr int kCheckBoxGap = 6;

} // namespace

MapExtendedMenu::MapExtendedMenu(ProviderContainer &container, std::function<void()> onTapSyncData, QWidget *parent)
    : QWidget(parent), _container(container), _onTapSyncData(std::move(onTapSyncData))
{
    setObjectName(u"mapExtendedMenu"_s);
    setFixedWidth(kWidth);
    // The callback is empty because no change needs handling here; the subscription itself is held
    // as long as the widget.
    _notifierLink = container.listen(menuNotifierProvider, [](const auto &, const auto &) {});
    _notifier = container.read(menuNotifierProvider);

    auto *close = new MapMenuEntry(HovantaIcons::close, kMapExtendedMenuIconSize, QString());
    close->setObjectName(u"closeExtendedMenu"_s);
    close->setFixedSize(kCloseButton);
    connect(close, &QAbstractButton::clicked, this, [this] { _notifier->closeExtended(); });
    const MenuColumn column = layOutMenuColumn(this, close);
    // Has to be set before the first showEntries, which fills this layout.
    _entries = column.entries;
    column.foot->addWidget(new LogoutMenuButton(container), 0, Qt::AlignLeft);

    _menus = container.listen(menusProvider,
                              [this](const QList<MenuTitle> &, const QList<MenuTitle> &next) { showEntries(next); });
    showEntries(container.read(menusProvider));
}

MapExtendedMenu::~MapExtendedMenu() = default;

// Searches the current entries instead of keeping a pointer, which a rebuild would leave dangling.
// Entries waiting for deletion are no longer in _shown and are not found.
QCheckBox *MapExtendedMenu::addressUpdateCheckBox() const
{
    for (MenuEntryButton *entry : _shown) {
        if (auto *checkBox = entry->findChild<QCheckBox *>()) {
            return checkBox;
        }
    }
    return nullptr;
}

void MapExtendedMenu::showEntries(const QList<MenuTitle> &menus)
{
    for (MenuEntryButton *entry : std::as_const(_shown)) {
        // The old entry stays a child widget until the event loop deletes it, so it is taken out
        // of the layout and hidden at once; otherwise it would take up room beside the new ones.
        _entries->removeWidget(entry);
        entry->hide();
        entry->deleteLater(); // it may be the one whose tap got here
    }
    _shown.clear();
    // The listener holds a raw pointer to the old check box, so it must end before the deferred
    // deletion frees that box. syncEntry subscribes again if the sync is still in the list.
    _addressUpdate.close();
    for (const MenuTitle title : menus) {
        MenuEntryButton *entry = nullptr;
        if (title == MenuTitle::syncData) {
            entry = syncEntry();
        } else {
            entry = new MenuEntryButton(icon(title), label(title).toString());
            entry->setObjectName(enumName(title) + u"Entry"_s);
            connect(entry, &QAbstractButton::clicked, this,
                    [this, title] { _notifier->openScreenFromExtendedMenu(this, title); });
        }
        _shown.append(entry);
    }
    // Empty rows keep the logout entry at the same height with fewer entries.
    while (_shown.size() < kShownEntries) {
        // Two menus get two blanks; five menus get none, and all five are shown.
        auto *blank = new MenuEntryButton(0, QString());
        blank->setObjectName(u"blankMenuEntry"_s);
        blank->setEnabled(false);
        _shown.append(blank);
    }
    for (MenuEntryButton *entry : std::as_const(_shown)) {
        _entries->addWidget(entry);
    }
}

// The entry has no parent until showEntries adds it to the layout. It suits one sync entry per
// rebuild, because _addressUpdate holds a single subscription.
MenuEntryButton *MapExtendedMenu::syncEntry()
{
    auto *entry = new MenuEntryButton(icon(MenuTitle::syncData), label(MenuTitle::syncData).toString());
    entry->setObjectName(u"syncDataEntry"_s);
    entry->setFixedHeight(kSyncEntryHeight);
    entry->setContentRaise(kSyncContentRaise);
    connect(entry, &QAbstractButton::clicked, this, [this] { _notifier->syncFromExtendedMenu(this, _onTapSyncData); });

    auto *checkBox = new QCheckBox(u"住所マスタ更新"_s, entry);
    checkBox->setObjectName(u"addressUpdateCheckBox"_s);
    AppStyle::kMenuOption.apply(checkBox);
    // The label is white on the menu; the mark stays dark in its white box.
    QPalette palette = checkBox->palette();
    palette.setColor(QPalette::Text, AppStyle::kBlack);
    palette.setColor(QPalette::Base, AppStyle::kWhite);
    checkBox->setPalette(palette);
    // No layout manages the check box, so it is sized by hand, after the style that determines its
    // size has been applied.
    checkBox->adjustSize();
    // Lines up with the entry's label and starts just below the middle: 88 / 2 + 6 = 50 from the
    // top.
    checkBox->move(entry->labelLeft(), kSyncEntryHeight / 2 + kCheckBoxGap);
    checkBox->setChecked(_container.read(isValidAddressUpdateProvider));
    // Only the user's own toggles are written; the provider's changes come back through the listener.
    connect(checkBox, &QCheckBox::clicked, this, [this](bool checked) { _notifier->setAddressUpdate(checked); });
    _addressUpdate =
        _container.listen(isValidAddressUpdateProvider, [checkBox](bool, bool valid) { checkBox->setChecked(valid); });
    return entry;
}

void MapExtendedMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppStyle::kMenuBackground);
}

} // namespace hv
