/*
 * Lays out a caution's details in a scrolling body and offers a menu to edit or delete it. The
 * text rows are filled once from the caution, while the attachment section gets its content from
 * two checks run through DetailCautionNotifier. The user's role and the connection are listened
 * to, and either change runs updateMenu. A menu choice goes through closeThen, which closes the
 * detail before it calls the action given to the constructor.
 */
#include "ui/caution/detail_caution_page.h"

#include <utility>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "common/extension/deg_min_sec_extension.h"
#include "state/connectivity_state.h"
#include "ui/caution/detail_caution_notifier.h"
#include "ui/common/app_style.h"
#include "ui/common/app_widget_style.h"
#include "ui/common/attachment/detail_attachments.h"
#include "ui/common/attachment/image_viewer_popup.h"
#include "ui/common/attachment/pdf_viewer_popup.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMenuButtonSize = 40;
constexpr int kDetailCautionMenuIconSize = 24;
// The rows are 454 wide in the 480 of the dialog: on the right, the scroll bar takes its width out of the gap, so
// that it never covers the end of a line.
constexpr QMargins kDetailCautionBodyPadding{12, 12, 12 - AppWidgetStyle::kScrollBarWidth, 12};

QString detailCautionPositionText(const std::optional<DegMinSec> &position)
{
    return position ? DegMinSecExtension::toDisplayName(*position) : QString();
}

} // namespace

// The base class takes the name from the caution before _caution takes the pointer over. The
// button and the row layout start without a parent and get one when they are placed below, while
// the menu belongs to the page from the start.
DetailCautionPage::DetailCautionPage(ProviderContainer &container, std::shared_ptr<const Caution> caution,
                                     std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : DetailOverMapFrame(container, isShowDetailCautionProvider, caution->cautionName.value_or(QString()), parent),
      _caution(std::move(caution)), _onEdit(std::move(onEdit)), _onDelete(std::move(onDelete)),
      _menuButton(new QToolButton), _menu(new QMenu(this)), _rows(new QVBoxLayout)
{
    setObjectName(u"detailCautionPage"_s);
    _menuButton->setObjectName(u"cautionMenuButton"_s);
    _menuButton->setFixedSize(kMenuButtonSize, kMenuButtonSize);
    _menuButton->setAutoRaise(true);
    _menuButton->setIcon(HovantaIcons::icon(HovantaIcons::more, kDetailCautionMenuIconSize, AppStyle::kBlack));
    _menuButton->setIconSize(QSize(kDetailCautionMenuIconSize, kDetailCautionMenuIconSize));
    headerActions()->addWidget(_menuButton);

    QAction *edit = _menu->addAction(
        HovantaIcons::icon(HovantaIcons::edit, kDetailCautionMenuIconSize, AppStyle::kBlack), u"編集"_s);
    edit->setObjectName(u"edit"_s);
    QAction *remove = _menu->addAction(
        HovantaIcons::icon(HovantaIcons::delete_, kDetailCautionMenuIconSize, AppStyle::kBlack), u"削除"_s);
    remove->setObjectName(u"delete"_s);
    // The callbacks reach the action through the page's own member, which is why closeThen has to
    // copy it.
    connect(edit, &QAction::triggered, this, [this] { closeThen(_onEdit); });
    connect(remove, &QAction::triggered, this, [this] { closeThen(_onDelete); });
    // popup, not exec: the menu must not run an event loop of its own.
    connect(_menuButton, &QToolButton::clicked, this,
            [this] { _menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height()))); });
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"detailBody"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the visible area. As the horizontal scroll bar is off,
    // anything wider than that could not be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    // From here the content widget owns _rows, and the rows added later become its children.
    content->setLayout(_rows);
    _rows->setContentsMargins(kDetailCautionBodyPadding);
    _rows->setSpacing(12);
    // The rows appear in the order of the calls. A missing value gives an empty text, and its row
    // is still added.
    const auto row = [this](const QString &label, const QString &key, const QString &text) {
        _rows->addWidget(DetailAttachments::bodyRow(label, DetailAttachments::valueText(key, text)));
    };
    row(u"備考："_s, u"remarks"_s, _caution->remarks.value_or(QString()));
    row(u"緯度（北緯）："_s, u"latitude"_s, detailCautionPositionText(_caution->latitudeDms));
    row(u"経度（東経）："_s, u"longitude"_s, detailCautionPositionText(_caution->longitudeDms));
    // The two check callbacks each hold this shared pointer and the caution, so both stay alive as
    // long as the callbacks do.
    const std::shared_ptr<DetailCautionNotifier> notifier = container.read(detailCautionNotifierProvider);
    // The PDF callback copies this pointer, so it needs neither the page nor the constructor's
    // reference parameter.
    ProviderContainer *shared = &container;
    _attachments = new DetailAttachments(
        container,
        {.checks = {.files = [notifier, caution = _caution] { return notifier->checkFilesExists(caution); },
                    .images = [notifier, caution = _caution] { return notifier->checkImagesExists(caution); },
                    .filesChecked = &isCautionCheckedFilesExistsProvider,
                    .imagesChecked = &isCautionCheckedImagesExistsProvider},
         .attachments = &cautionDetailAttachmentsProvider,
         .pdfViewer =
             [shared](const AttachmentEntry &file) {
                 return new CautionPdfViewerPopup(*shared, file.fileName.value_or(QString()), file.path, file.url);
             },
         .imageViewer =
             [](int index, const QList<AttachmentEntry> &photos) {
                 return new CautionImageViewerPopup(index, photos);
             }});
    _rows->addWidget(_attachments);
    // Takes up the spare height, so that a short body keeps its rows together at the top.
    _rows->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);

    // Both listeners ignore the values they are given: updateMenu reads role and connection
    // afresh, so the order in which the two change does not matter.
    _role = container.listen(map_page::userRoleProvider, [this](UserRole, UserRole) { updateMenu(); });
    _online = container.listen(onlineStateProvider, [this](bool, bool) { updateMenu(); });
    // Sets the menu for the current role and connection at once, before either of them changes.
    updateMenu();
}

DetailCautionPage::~DetailCautionPage() = default;

void DetailCautionPage::updateMenu()
{
    // Both conditions have to hold. When a cs user goes offline, true and false give false, and
    // the menu button disappears until the connection is back.
    const bool offered =
        container().read(map_page::userRoleProvider) == UserRole::cs && container().read(onlineStateProvider);
    _menuButton->setVisible(offered);
    // Hiding the button does not close a menu that is already open, so its entries are disabled as
    // well.
    for (QAction *action : _menu->actions()) {
        action->setEnabled(offered);
    }
}

void DetailCautionPage::closeThen(const std::function<void()> &action)
{
    // Copied first: closing deletes this page later, and the action may outlive it.
    const std::function<void()> run = action;
    closeDetail();
    // Calling an empty std::function throws, so a page made without an action just closes.
    if (run) {
        run();
    }
}

} // namespace hv
