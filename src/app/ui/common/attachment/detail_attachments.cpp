/*
 * Shows a record's reference PDFs and vicinity photos in a detail and opens the matching viewer on
 * a tap. The constructor subscribes to the kind's notifier, and the first show event starts the
 * checks, whose results come back through render as state changes. Files and photos have separate
 * layouts, so each section keeps its place whenever its list arrives. Each list is copied into a
 * member before its widgets are built, because the tap handlers look entries up there by index.
 */
#include "ui/common/attachment/detail_attachments.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_photo_grid.h"
#include "ui/common/kit/delete_page_column.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kDetailAttachmentsLabelWidth = 150;
constexpr int kValueWidth = 304;
constexpr int kDetailAttachmentsRowGap = 12;
constexpr TextStyle kDetailAttachmentsRowLabel{14, QFont::Bold, AppStyle::kThemeDisabled};
// 0xE6 is 230 of 255, a scrim about 90 percent opaque.
constexpr int kViewerScrimAlpha = 0xE6;

} // namespace

DetailAttachments::DetailAttachments(ProviderContainer &container, Kind kind, QWidget *parent)
    : QWidget(parent), _container(container), _kind(std::move(kind)), _fileSection(new QVBoxLayout),
      _photoSection(new QVBoxLayout)
{
    setObjectName(u"detailAttachments"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(_kind.sectionGap);
    _fileSection->setSpacing(kDetailAttachmentsRowGap);
    layout->addLayout(_fileSection);
    layout->addLayout(_photoSection);
    // Uses `_kind`, since the `kind` parameter has been moved from. `attachments` is dereferenced
    // without a check and must be set, whereas the two checked flags may be null.
    _attachments = container.listen(*_kind.attachments, [this](const DetailAttachmentsState &,
                                                               const DetailAttachmentsState &next) { render(next); });
    if (_kind.checks.filesChecked) {
        // The callback is empty on purpose: the subscription only keeps the flag alive, so that
        // its value lasts as long as the detail.
        _filesChecked = container.listen(*_kind.checks.filesChecked, [](bool, bool) {});
    }
    if (_kind.checks.imagesChecked) {
        _imagesChecked = container.listen(*_kind.checks.imagesChecked, [](bool, bool) {});
    }
}

DetailAttachments::~DetailAttachments() = default;

// Changes the passed widget by fixing its width, and returns a row without a parent for the caller
// to place.
QWidget *DetailAttachments::bodyRow(const QString &label, QWidget *value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *caption = kDetailAttachmentsRowLabel.label(label, Qt::AlignLeft | Qt::AlignTop);
    caption->setFixedWidth(kDetailAttachmentsLabelWidth);
    layout->addWidget(caption, 0, Qt::AlignTop);
    value->setFixedWidth(kValueWidth);
    layout->addWidget(value, 0, Qt::AlignTop);
    layout->addStretch(1);
    return row;
}

RouteOptions DetailAttachments::viewerRoute()
{
    QColor scrim = AppStyle::kBlack;
    scrim.setAlpha(kViewerScrimAlpha);
    return RouteOptions::dialog().withDismissable(false).withBarrier(RouteBarrier::dimmed(scrim));
}

QLabel *DetailAttachments::valueText(const QString &key, const QString &text, int maxLines)
{
    QLabel *label = AppStyle::kBody.label(text, Qt::AlignLeft | Qt::AlignTop);
    label->setObjectName(key);
    label->setWordWrap(true);
    if (maxLines > 0) {
        // With a line spacing of 20 px and `maxLines` 2 the label is at most 40 px high; 0 sets no
        // limit.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines);
    }
    return label;
}

void DetailAttachments::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the widget is hidden and shown, so the flag keeps the checks
    // from starting twice.
    if (!_started) {
        _started = true;
        detach(_container.notifier(*_kind.attachments).check(_kind.checks));
    }
}

// The state that brings the photos carries the files again, so without the shown flags the file
// row would be added twice. An unset list means its check has not ended; an empty one means it
// found nothing.
void DetailAttachments::render(const DetailAttachmentsState &state)
{
    // Each list is published once.
    if (state.referenceFiles && !_filesShown) {
        _filesShown = true;
        _referenceFiles = *state.referenceFiles;
        showReferenceFiles();
    }
    if (state.vicinityPhotoFiles && !_photosShown) {
        _photosShown = true;
        _vicinityPhotoFiles = *state.vicinityPhotoFiles;
        showVicinityPhotos();
        // Emitted even when there are no photos. The notifier publishes the files first, so both
        // sections are settled by now.
        emit checked();
    }
}

void DetailAttachments::showReferenceFiles()
{
    // Without files the row and its divider are left out together, unless the kind asks for an
    // empty row.
    if (_referenceFiles.isEmpty() && !_kind.fileRowWhenEmpty) {
        return;
    }
    auto *list = new AttachmentFileList(_referenceFiles);
    connect(list, &AttachmentFileList::fileTapped, this, [this](int index) {
        Navigator *navigator = Navigator::of(this);
        // A kind may leave its viewer unset; a tap then does nothing.
        if (!navigator || index < 0 || index >= _referenceFiles.size() || !_kind.pdfViewer) {
            return;
        }
        navigator->open(_kind.pdfViewer(_referenceFiles.at(index)), viewerRoute());
    });
    auto *row = bodyRow(u"参考情報（PDF）："_s, list);
    row->setObjectName(u"referenceFiles"_s);
    _fileSection->addWidget(row);
    auto *divider = DeletePageColumn::divider();
    divider->setObjectName(u"referenceFilesDivider"_s);
    _fileSection->addWidget(divider);
}

void DetailAttachments::showVicinityPhotos()
{
    if (_vicinityPhotoFiles.isEmpty()) {
        return;
    }
    auto *grid = new AttachmentPhotoGrid(_vicinityPhotoFiles);
    connect(grid, &AttachmentPhotoGrid::photoTapped, this, [this](int index) {
        Navigator *navigator = Navigator::of(this);
        if (navigator && _kind.imageViewer) {
            navigator->open(_kind.imageViewer(index, _vicinityPhotoFiles), viewerRoute());
        }
    });
    _photoSection->addWidget(grid);
}

} // namespace hv
