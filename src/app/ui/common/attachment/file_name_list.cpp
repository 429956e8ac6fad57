/*
 * Shows the chosen attachments of a form as removable chips and passes a removal on to the
 * selector that owns the list. The chips keep no list of their own: a click changes the selector's
 * state, and the widget changes only when setFiles is called with the new list. The two subclasses
 * supply the selector to use and what runs after a removal. Both capture the container by
 * reference, so it must outlive the widget.
 */
#include "ui/common/attachment/file_name_list.h"

#include <utility>

#include "ui/caution/editing_caution_notifier.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_selector_notifier.h"
#include "ui/common/flow_layout.h"
#include "ui/common/removable_chip.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kFileNameListSpacing = 8;
constexpr int kFileNameListCloseSize = 24;
constexpr int kMaxNameWidth = 320;

} // namespace

AttachmentChipList::AttachmentChipList(bool isImage, std::function<AttachmentSelector &()> selector,
                                       std::function<void()> afterRemove, QWidget *parent)
    : QFrame(parent), _isImage(isImage), _selector(std::move(selector)), _afterRemove(std::move(afterRemove))
{
    setObjectName(isImage ? u"photoChips"_s : u"fileChips"_s);
    setFrameShape(QFrame::Box);
    setMinimumHeight(kMinHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AppStyle::kWhite);
    colours.setColor(QPalette::WindowText, AppStyle::kDivider);
    setPalette(colours);
    // Constructed on this widget so that it becomes its layout, which setFiles fetches again
    // through layout().
    auto *flow = new FlowLayout(kFileNameListSpacing, kFileNameListSpacing, this);
    flow->setContentsMargins(kFileNameListSpacing, kFileNameListSpacing, kFileNameListSpacing, kFileNameListSpacing);
}

AttachmentChipList::~AttachmentChipList() = default;

void AttachmentChipList::setFiles(const QList<std::shared_ptr<FileDetail>> &files)
{
    QLayout *flow = layout();
    // takeAt hands over the item and returns null once the layout is empty, which ends the loop.
    // Deleting a layout item does not delete its widget, so both are deleted here.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const std::shared_ptr<FileDetail> &file : files) {
        // A file without a name still gets a chip, with empty text, so it can be removed.
        auto *chip = new RemovableChip(u"fileNameChip"_s, file->fileName.value_or(QString()), kFileNameListCloseSize,
                                       kMaxNameWidth);
        // Queued: the click's chip is deleted when the list is shown again.
        connect(
            chip, &RemovableChip::removeRequested, this,
            [this, file] {
                // The selector is looked up at the click rather than stored, so no reference to a
                // notifier is kept between clicks. The captured shared pointer keeps `file` valid
                // even after the list has dropped it.
                _selector().deletePdf(file);
                // Runs after the removal, so the callback sees the shortened list; it may be
                // empty.
                if (_afterRemove) {
                    _afterRemove();
                }
            },
            Qt::QueuedConnection);
        flow->addWidget(chip);
    }
    updateGeometry();
}

FileNameList::FileNameList(ProviderContainer &container, bool isImage, std::function<void()> afterRemove,
                           QWidget *parent)
    : AttachmentChipList(
          isImage,
          [&container, isImage]() -> AttachmentSelector & {
              // Photos and PDFs live in separate notifiers, so `isImage` has to match the list
              // given to setFiles, or a removal would go to the wrong one.
              if (isImage) {
                  return container.notifier(selectImageNotifier);
              }
              return container.notifier(selectFileNotifier);
          },
          std::move(afterRemove), parent)
{}

FileNameList::~FileNameList() = default;

// Takes no callback from the caller: each removal is reported to the editing notifier of the
// caution form instead.
CautionFileNameList::CautionFileNameList(ProviderContainer &container, bool isImage, QWidget *parent)
    : AttachmentChipList(
          isImage,
          [&container, isImage]() -> AttachmentSelector & {
              if (isImage) {
                  return container.notifier(cautionSelectImageNotifier);
              }
              return container.notifier(cautionSelectFileNotifier);
          },
          [&container] { container.notifier(editingCautionProvider).onUnnessesarryTextChanged(); }, parent)
{}

CautionFileNameList::~CautionFileNameList() = default;

} // namespace hv
