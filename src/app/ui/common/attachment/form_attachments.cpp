/*
 * Builds the PDF and photo sections of a form and binds them to two pickers held in the provider
 * container. The chosen files live in the pickers, not here: when a pick, a removed chip or
 * setFiles changes a picker, the listeners set up in the constructor call showFiles, which copies
 * its state into the chips and links. Which pickers and error flags apply follows from `_record`,
 * through selector() and flags(). In `_links` and `_chips`, index 0 stands for PDFs and 1 for
 * photos.
 */
#include "ui/common/attachment/form_attachments.h"

#include <utility>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_pick.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/attachment/attachment_selector_notifier.h"
#include "ui/common/attachment/file_name_list.h"
#include "ui/common/kit/form_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Between a heading and its chips.
constexpr int kHeadingGap = 8;

// Drops the old and new state a listener receives, because showFiles reads the pickers itself; as
// a template it takes notifiers of different types with the same callback.
template <class P>
ProviderSubscription listenTo(ProviderContainer &container, const P &provider, std::function<void()> onChange)
{
    return container.listen(provider, [onChange = std::move(onChange)](const auto &, const auto &) { onChange(); });
}

} // namespace

// Subscribes before the widgets exist, which works because showFiles skips a slot whose link is
// still null. The call at the end then draws whatever the pickers hold already.
FormAttachments::FormAttachments(ProviderContainer &container, Record record, std::function<void()> changed,
                                 int sectionGap, QWidget *parent)
    : QWidget(parent), _container(container), _record(record), _changed(std::move(changed))
{
    setObjectName(u"formAttachments"_s);
    // Listening keeps the pickers and their flags alive while the form shows.
    const auto show = [this] { showFiles(); };
    if (record == Record::caution) {
        _subscriptions.push_back(listenTo(container, cautionSelectFileNotifier, show));
        _subscriptions.push_back(listenTo(container, cautionSelectImageNotifier, show));
    } else {
        _subscriptions.push_back(listenTo(container, selectFileNotifier, show));
        _subscriptions.push_back(listenTo(container, selectImageNotifier, show));
    }
    const AttachmentErrorFlags &raised = flags();
    // A flag change needs no redraw, so these callbacks are empty; the flags are handed to
    // pickAttachment in pick().
    for (const StateProvider<bool> *flag :
         {&raised.errorUploadFileProvider, &raised.errorFileSizeLimitExceededProvider, &raised.errorUploadImageProvider,
          &raised.errorNotJpgProvider, &raised.errorImageSizeLimitExceededProvider}) {
        _subscriptions.push_back(container.listen(*flag, [](bool, bool) {}));
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionGap);
    layout->addWidget(section(u"参考情報（PDF）"_s, false));
    layout->addWidget(section(u"周辺写真（画像）"_s, true));
    showFiles();
}

FormAttachments::~FormAttachments() = default;

// The widgets are made without a parent and get one as the layouts take them in, so the returned
// box has no owner until the constructor adds it to its layout.
QWidget *FormAttachments::section(const QString &label, bool isImage)
{
    AttachmentChipList *chips = nullptr;
    if (_record == Record::caution) {
        // The caution chips take no callback, as they evaluate their own form after a removal; the
        // others reach the form through `_changed`.
        chips = new CautionFileNameList(_container, isImage);
    } else {
        chips = new FileNameList(_container, isImage, [this] { _changed(); });
    }
    QPushButton *link = attachmentLink(u"ファイル選択"_s, AppStyle::kPrimary);
    link->setObjectName(isImage ? u"photoSelectLink"_s : u"pdfSelectLink"_s);
    connect(link, &QPushButton::clicked, this, [this, isImage] { detach(pick(isImage)); });
    _links.at(isImage ? 1 : 0) = link;
    _chips.at(isImage ? 1 : 0) = chips;

    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->addWidget(link);
    trailingRow->addWidget(FormDialog::requiredNote(u"※1枚ずつ選択"_s));
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kHeadingGap);
    layout->addWidget(FormDialog::labelRow(label, false, trailing));
    layout->addWidget(chips);
    return box;
}

void FormAttachments::setFiles(const std::optional<ConstList<std::shared_ptr<FileDetail>>> &referenceFiles,
                               const std::optional<ConstList<std::shared_ptr<FileDetail>>> &vicinityPhotoFiles)
{
    selector(false).setFileList(referenceFiles);
    selector(true).setFileList(vicinityPhotoFiles);
}

QList<QString> FormAttachments::fileIds(bool isImage) const
{
    QList<QString> ids;
    for (const std::shared_ptr<FileDetail> &file : selector(isImage).state()) {
        // An entry without an id keeps its place, so ids "7", none, "9" give "7", "", "9" and
        // positions still match the picker's list.
        ids.append(file->fileId.value_or(QString()));
    }
    return ids;
}

AttachmentSelector &FormAttachments::selector(bool isImage) const
{
    if (_record == Record::caution) {
        if (isImage) {
            return _container.notifier(cautionSelectImageNotifier);
        }
        return _container.notifier(cautionSelectFileNotifier);
    }
    if (isImage) {
        return _container.notifier(selectImageNotifier);
    }
    return _container.notifier(selectFileNotifier);
}

const AttachmentErrorFlags &FormAttachments::flags() const
{
    return _record == Record::caution ? CautionAttachmentFlags::kFlags : RendezvousPointAttachmentFlags::kFlags;
}

void FormAttachments::showFiles()
{
    for (const bool isImage : {false, true}) {
        const AttachmentSelector &picker = selector(isImage);
        const std::size_t at = isImage ? 1 : 0;
        // Null while the constructor has not built this section yet; section() sets link and chips
        // together, so one check covers both.
        if (_links.at(at)) {
            _links.at(at)->setEnabled(picker.shouldActiveButton());
            _chips.at(at)->setFiles(picker.state());
        }
    }
}

QCoro::Task<> FormAttachments::pick(bool isImage)
{
    // QCoro tasks start at once, so the picker is already running up to its first suspension when
    // pickAttachment takes the task over.
    QCoro::Task<> picking = isImage ? selector(true).selectPhoto() : selector(false).selectPdf();
    // The reset covers both pickers, since flags() is one set holding the file and the photo
    // errors alike.
    co_await pickAttachment(this, _container, flags(), isImage, std::move(picking), _changed, [this] {
        selector(false).resetErrorDialogState();
        selector(true).resetErrorDialogState();
    });
}

} // namespace hv
