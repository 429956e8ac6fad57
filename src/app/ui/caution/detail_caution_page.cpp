#include "ui/caution/detail_caution_page.h"

#include <utility>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "common/extension/deg_min_sec_extension.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "ui/caution/detail_caution_notifier.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_photo_grid.h"
#include "ui/common/attachment/image_viewer_popup.h"
#include "ui/common/attachment/pdf_viewer_popup.h"
#include "ui/common/kit/delete_page_column.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/detail_caution_provider.h"
#include "ui/map/map_page.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMenuButtonSize = 40;
constexpr int kMenuIconSize = 24;
constexpr int kLabelWidth = 150;
constexpr int kValueWidth = 304;
constexpr QMargins kBodyPadding{12, 12, 12, 12};
constexpr TextStyle kRowLabel{14, QFont::Bold, AppStyle::kThemeDisabled};

// A grey label 150 wide and its value 304 wide beside it.
QWidget *bodyRow(const QString &label, QWidget *value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *caption = kRowLabel.label(label, Qt::AlignLeft | Qt::AlignTop);
    caption->setFixedWidth(kLabelWidth);
    layout->addWidget(caption, 0, Qt::AlignTop);
    value->setFixedWidth(kValueWidth);
    layout->addWidget(value, 0, Qt::AlignTop);
    layout->addStretch(1);
    return row;
}

QLabel *valueText(const QString &key, const QString &text)
{
    QLabel *label = AppStyle::kBody.label(text, Qt::AlignLeft | Qt::AlignTop);
    label->setObjectName(key);
    label->setWordWrap(true);
    return label;
}

QString positionText(const std::optional<DegMinSec> &position)
{
    return position ? DegMinSecExtension::toDisplayName(*position) : QString();
}

} // namespace

DetailCautionPage::DetailCautionPage(ProviderContainer &container, std::shared_ptr<const Caution> caution,
                                     std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : DetailOverMapFrame(container, isShowDetailCautionProvider, caution->cautionName.value_or(QString()), parent),
      _caution(std::move(caution)), _onEdit(std::move(onEdit)), _onDelete(std::move(onDelete)),
      _menuButton(new QToolButton), _menu(new QMenu(this)), _rows(new QVBoxLayout), _fileSection(new QVBoxLayout),
      _photoSection(new QVBoxLayout)
{
    setObjectName(u"detailCautionPage"_s);
    _menuButton->setObjectName(u"cautionMenuButton"_s);
    _menuButton->setFixedSize(kMenuButtonSize, kMenuButtonSize);
    _menuButton->setAutoRaise(true);
    _menuButton->setIcon(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    _menuButton->setIconSize(QSize(kMenuIconSize, kMenuIconSize));
    headerActions()->addWidget(_menuButton);

    QAction *edit =
        _menu->addAction(HovantaIcons::icon(HovantaIcons::edit, kMenuIconSize, AppStyle::kBlack), u"編集"_s);
    edit->setObjectName(u"edit"_s);
    QAction *remove =
        _menu->addAction(HovantaIcons::icon(HovantaIcons::delete_, kMenuIconSize, AppStyle::kBlack), u"削除"_s);
    remove->setObjectName(u"delete"_s);
    connect(edit, &QAction::triggered, this, [this] { closeThen(_onEdit); });
    connect(remove, &QAction::triggered, this, [this] { closeThen(_onDelete); });
    // popup, not exec: the menu must not run an event loop of its own.
    connect(_menuButton, &QToolButton::clicked, this,
            [this] { _menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height()))); });
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"detailBody"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setLayout(_rows);
    _rows->setContentsMargins(kBodyPadding);
    _rows->setSpacing(12);
    _rows->addWidget(bodyRow(u"備考："_s, valueText(u"remarks"_s, _caution->remarks.value_or(QString()))));
    _rows->addWidget(bodyRow(u"緯度（北緯）："_s, valueText(u"latitude"_s, positionText(_caution->latitudeDms))));
    _rows->addWidget(bodyRow(u"経度（東経）："_s, valueText(u"longitude"_s, positionText(_caution->longitudeDms))));
    _rows->addLayout(_fileSection);
    _rows->addLayout(_photoSection);
    _rows->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);

    // The checks' flags live while the detail does.
    _checkedFiles = container.listen(isCautionCheckedFilesExistsProvider, [](bool, bool) {});
    _checkedImages = container.listen(isCautionCheckedImagesExistsProvider, [](bool, bool) {});
    _role = container.listen(map_page::userRoleProvider, [this](UserRole, UserRole) { updateMenu(); });
    _online = container.listen(onlineStateProvider, [this](bool, bool) { updateMenu(); });
    updateMenu();
}

DetailCautionPage::~DetailCautionPage() = default;

void DetailCautionPage::showEvent(QShowEvent *event)
{
    DetailOverMapFrame::showEvent(event);
    if (!_checked) {
        _checked = true;
        detach(checkAttachments());
    }
}

QCoro::Task<> DetailCautionPage::checkAttachments()
{
    const QPointer<DetailCautionPage> self(this);
    const std::shared_ptr<DetailCautionNotifier> notifier = container().read(detailCautionNotifierProvider);
    const std::shared_ptr<const Caution> caution = _caution;
    QCoro::Task<QList<AttachmentEntry>> files = notifier->checkFilesExists(caution);
    const QList<AttachmentEntry> referenceFiles = co_await std::move(files);
    if (!self) {
        co_return;
    }
    _referenceFiles = referenceFiles;
    showReferenceFiles();
    container().set(isCautionCheckedFilesExistsProvider, true);
    QCoro::Task<QList<AttachmentEntry>> images = notifier->checkImagesExists(caution);
    const QList<AttachmentEntry> vicinityPhotoFiles = co_await std::move(images);
    if (!self) {
        co_return;
    }
    _vicinityPhotoFiles = vicinityPhotoFiles;
    showVicinityPhotos();
    container().set(isCautionCheckedImagesExistsProvider, true);
    emit attachmentsChecked();
}

void DetailCautionPage::showReferenceFiles()
{
    if (_referenceFiles.isEmpty()) {
        return;
    }
    auto *list = new AttachmentFileList(_referenceFiles);
    connect(list, &AttachmentFileList::fileTapped, this, [this](int index) {
        Navigator *navigator = Navigator::of(this);
        if (!navigator || index < 0 || index >= _referenceFiles.size()) {
            return;
        }
        const AttachmentEntry &entry = _referenceFiles.at(index);
        navigator->open(
            new CautionPdfViewerPopup(container(), entry.fileName.value_or(QString()), entry.path, entry.url),
            RouteOptions::dialog().withDismissable(false));
    });
    auto *row = bodyRow(u"参考情報（PDF）："_s, list);
    row->setObjectName(u"referenceFiles"_s);
    _fileSection->addWidget(row);
    auto *divider = DeletePageColumn::divider();
    divider->setObjectName(u"referenceFilesDivider"_s);
    _fileSection->addWidget(divider);
}

void DetailCautionPage::showVicinityPhotos()
{
    if (_vicinityPhotoFiles.isEmpty()) {
        return;
    }
    auto *grid = new AttachmentPhotoGrid(_vicinityPhotoFiles);
    connect(grid, &AttachmentPhotoGrid::photoTapped, this, [this](int index) {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->open(new CautionImageViewerPopup(index, _vicinityPhotoFiles),
                            RouteOptions::dialog().withDismissable(false));
        }
    });
    _photoSection->addWidget(grid);
}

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
