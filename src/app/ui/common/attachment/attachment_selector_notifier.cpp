/*
 * Holds the attachment lists of the forms' PDF and photo pickers and carries a file from the file
 * dialog through the checks and the upload into the list. One base class does the work, and the
 * four subclasses only bind it to a kind, which sets the accepted type, the upload's fileType, the
 * entry limit and the error flags. Expected failures end as a raised flag with the list untouched,
 * while an upload that succeeds without an id throws. The form reads the flags after the pick and
 * lowers them through resetErrorDialogState.
 */
#include "ui/common/attachment/attachment_selector_notifier.h"

#include <stdexcept>
#include <utility>

#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include "common/util/file_picker_util.h"
#include "model/entity/file_ids.h"
#include "model/repository/rendezvous_point_repository.h"
#include "platform/file_picker.h"
#include "platform/http/request_builder.h"
#include "state/file_picker_provider.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// In order: photo or not, the fileType sent with the upload, the number of entries the form
// offers, and the flags. The PDF and photo kinds of one form share one flag set.
constexpr AttachmentSelectorKind kRendezvousPointPdf{false, 1, 4, &RendezvousPointAttachmentFlags::kFlags};
constexpr AttachmentSelectorKind kRendezvousPointPhoto{true, 0, 6, &RendezvousPointAttachmentFlags::kFlags};
constexpr AttachmentSelectorKind kCautionPdf{false, 3, 4, &CautionAttachmentFlags::kFlags};
constexpr AttachmentSelectorKind kCautionPhoto{true, 2, 6, &CautionAttachmentFlags::kFlags};

// The text after the last "."; the whole name when it has none.
QString extensionOf(const QString &fileName)
{
    // For "plan.v2.pdf" the last dot is at 7, so mid(8) gives "pdf"; a name ending in a dot gives
    // an empty text.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

} // namespace

AttachmentSelector::AttachmentSelector(Ref ref, AttachmentSelectorKind kind)
    : Notifier({}), _ref(std::move(ref)), _kind(kind)
{}

AttachmentSelector::~AttachmentSelector() = default;

// Does not check the entry limit itself; shouldActiveButton tells the form whether to offer a
// pick.
QCoro::Task<> AttachmentSelector::select()
{
    // The notifier can be destroyed while the dialog or the upload is pending, so what is needed
    // later is copied to locals first, and `self` and the ref are checked after each await before
    // anything is set.
    const QPointer<AttachmentSelector> self(this);
    const Ref ref = _ref;
    const AttachmentSelectorKind kind = _kind;
    const AttachmentErrorFlags &flags = *kind.flags;
    const std::shared_ptr<FilePicker> picker = ref.read(filePickerProvider);
    const QString filterName = kind.isImage ? u"JPEG"_s : u"PDF"_s;
    const QStringList extensions = kind.isImage ? QStringList{u"jpg"_s, u"jpeg"_s} : QStringList{u"pdf"_s};
    const std::optional<QString> picked = co_await picker->pickOne(filterName, extensions);
    if (!self || !ref.mounted() || !picked) {
        co_return;
    }
    const QFileInfo file(*picked);
    // The dialog's filter is not relied on: the extension of the chosen name is checked again
    // before anything is uploaded.
    if (kind.isImage && !FilePickerUtil::isValidImageFileExtension(extensionOf(file.fileName()))) {
        ref.set(flags.errorNotJpgProvider, true);
        co_return;
    }
    // The limit itself is refused: 10 * 1024 * 1024 is 10485760 bytes, so 10485759 is the largest
    // size that passes.
    if (file.size() >= kSizeLimit) {
        ref.set(kind.isImage ? flags.errorImageSizeLimitExceededProvider : flags.errorFileSizeLimitExceededProvider,
                true);
        co_return;
    }
    const std::shared_ptr<RendezvousPointRepository> repository = ref.read(rendezvousPointRepositoryProvider);
    const QString path = file.filePath();
    const Result<FileIds> result = co_await repository->uploadFile(path, kind.fileType);
    if (!self || !ref.mounted()) {
        co_return;
    }
    if (result.isFailure()) {
        ref.set(kind.isImage ? flags.errorUploadImageProvider : flags.errorUploadFileProvider, true);
        co_return;
    }
    const FileIds ids = result.value();
    if (ids.fileIds.isEmpty()) {
        throw std::runtime_error("the upload answered no file id");
    }
    // Read after the upload, not before it, so that entries added or removed while it ran are not
    // undone by the append.
    QList<std::shared_ptr<FileDetail>> next = state();
    // The name the upload sent, so the chip shows what the server holds.
    next.append(std::make_shared<FileDetail>(
        FileDetail{.fileId = ids.fileIds.at(0), .fileName = RequestBuilder::uploadFileName(path)}));
    setState(std::move(next));
}

void AttachmentSelector::deletePdf(const std::shared_ptr<FileDetail> &file)
{
    QList<std::shared_ptr<FileDetail>> next = state();
    next.removeIf([&file](const std::shared_ptr<FileDetail> &each) { return each->fileId == file->fileId; });
    setState(std::move(next));
}

void AttachmentSelector::setFileList(const std::optional<ConstList<std::shared_ptr<FileDetail>>> &files)
{
    // No value keeps the current entries, while a present but empty list clears them.
    if (files) {
        setState(files->list());
    }
}

void AttachmentSelector::resetErrorDialogState()
{
    const AttachmentErrorFlags &flags = *_kind.flags;
    // Only this picker's own flags are lowered, because the form's other picker uses the same flag
    // set and may have an error of its own to report.
    if (_kind.isImage) {
        _ref.set(flags.errorUploadImageProvider, false);
        _ref.set(flags.errorNotJpgProvider, false);
        _ref.set(flags.errorImageSizeLimitExceededProvider, false);
    } else {
        _ref.set(flags.errorUploadFileProvider, false);
        _ref.set(flags.errorFileSizeLimitExceededProvider, false);
    }
}

SelectFileNotifier::SelectFileNotifier(Ref ref) : AttachmentSelector(std::move(ref), kRendezvousPointPdf) {}
SelectFileNotifier::~SelectFileNotifier() = default;
SelectImageNotifier::SelectImageNotifier(Ref ref) : AttachmentSelector(std::move(ref), kRendezvousPointPhoto) {}
SelectImageNotifier::~SelectImageNotifier() = default;
CautionSelectFileNotifier::CautionSelectFileNotifier(Ref ref) : AttachmentSelector(std::move(ref), kCautionPdf) {}
CautionSelectFileNotifier::~CautionSelectFileNotifier() = default;
CautionSelectImageNotifier::CautionSelectImageNotifier(Ref ref) : AttachmentSelector(std::move(ref), kCautionPhoto) {}
CautionSelectImageNotifier::~CautionSelectImageNotifier() = default;

} // namespace hv
