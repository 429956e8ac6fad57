#pragma once

#include <memory>
#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "common/util/const_list.h"
#include "model/entity/file_detail.h"
#include "state/provider.h"

namespace hv {

// The error flags of one record kind's attachment pickers: raised by a pick, read and lowered by its form.
struct AttachmentErrorFlags {
    // PDFs: the upload failed; the file is too large.
    const StateProvider<bool> &errorUploadFileProvider;
    const StateProvider<bool> &errorFileSizeLimitExceededProvider;
    // Photos: the upload failed; the name does not end in a JPEG extension; the file is too large.
    const StateProvider<bool> &errorUploadImageProvider;
    const StateProvider<bool> &errorNotJpgProvider;
    const StateProvider<bool> &errorImageSizeLimitExceededProvider;
};

// One record kind's flags, each false at first and gone with its last listener.
template <class Kind>
struct AttachmentErrorFlagSet {
    static constexpr StateProvider<bool> errorUploadFileProvider{[](Ref) { return false; },
                                                                 ProviderLifetime::autoDispose};
    static constexpr StateProvider<bool> errorFileSizeLimitExceededProvider{[](Ref) { return false; },
                                                                            ProviderLifetime::autoDispose};
    static constexpr StateProvider<bool> errorUploadImageProvider{[](Ref) { return false; },
                                                                  ProviderLifetime::autoDispose};
    static constexpr StateProvider<bool> errorNotJpgProvider{[](Ref) { return false; }, ProviderLifetime::autoDispose};
    static constexpr StateProvider<bool> errorImageSizeLimitExceededProvider{[](Ref) { return false; },
                                                                             ProviderLifetime::autoDispose};
    static constexpr AttachmentErrorFlags kFlags{errorUploadFileProvider, errorFileSizeLimitExceededProvider,
                                                 errorUploadImageProvider, errorNotJpgProvider,
                                                 errorImageSizeLimitExceededProvider};
};

// The flags of the rendezvous-point form and those of the caution form.
using RendezvousPointAttachmentFlags = AttachmentErrorFlagSet<struct RendezvousPointAttachmentTag>;
using CautionAttachmentFlags = AttachmentErrorFlagSet<struct CautionAttachmentTag>;

// What one attachment picker takes: PDFs or JPEG photos, the upload's fileType and how many its form offers.
struct AttachmentSelectorKind {
    bool isImage = false;
    int fileType = 0;
    int mostEntries = 0;
    const AttachmentErrorFlags *flags = nullptr;
};

// The attachments of one kind chosen in a form, in the order they were added. A pick lets the user choose one
// file, checks it (photos: the extension "jpg", "jpeg", "JPG" or "JPEG", then the size; PDFs: the size; a file
// of 10 MiB or more is refused), uploads it at once and appends the server's file id with the picked file's
// name; a refusal or a failed upload raises its flag and changes nothing. A success without file id, or any
// other error, throws. Uploads removed again or never saved stay on the server.
class AttachmentSelector : public Notifier<QList<std::shared_ptr<FileDetail>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentSelector)

public:
    static constexpr qint64 kSizeLimit = 10 * 1024 * 1024;

    ~AttachmentSelector() override;

    // Picks, checks and uploads one PDF (or photo); ends once the list or a flag is set, or the user cancelled.
    QCoro::Task<> selectPdf() { return select(); }
    QCoro::Task<> selectPhoto() { return select(); }
    // Removes every entry with the file id of `file`.
    void deletePdf(const std::shared_ptr<FileDetail> &file);
    // The record's own attachments, when it has a list; none keeps the current entries.
    void setFileList(const std::optional<ConstList<std::shared_ptr<FileDetail>>> &files);
    // Lowers this picker's flags.
    void resetErrorDialogState();
    // Whether the form offers another pick: below four PDFs or six photos.
    [[nodiscard]] bool shouldActiveButton() const { return state().size() < _kind.mostEntries; }
    [[nodiscard]] const AttachmentSelectorKind &kind() const { return _kind; }

protected:
    AttachmentSelector(Ref ref, AttachmentSelectorKind kind);

private:
    QCoro::Task<> select();

    Ref _ref;
    AttachmentSelectorKind _kind;
};

class SelectFileNotifier final : public AttachmentSelector
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectFileNotifier)

public:
    explicit SelectFileNotifier(Ref ref);
    ~SelectFileNotifier() override;
};

class SelectImageNotifier final : public AttachmentSelector
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectImageNotifier)

public:
    explicit SelectImageNotifier(Ref ref);
    ~SelectImageNotifier() override;
};

class CautionSelectFileNotifier final : public AttachmentSelector
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionSelectFileNotifier)

public:
    explicit CautionSelectFileNotifier(Ref ref);
    ~CautionSelectFileNotifier() override;
};

class CautionSelectImageNotifier final : public AttachmentSelector
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionSelectImageNotifier)

public:
    explicit CautionSelectImageNotifier(Ref ref);
    ~CautionSelectImageNotifier() override;
};

// Each lives while its form shows.
inline constexpr NotifierProvider<SelectFileNotifier> selectFileNotifier{ProviderLifetime::autoDispose};
inline constexpr NotifierProvider<SelectImageNotifier> selectImageNotifier{ProviderLifetime::autoDispose};
inline constexpr NotifierProvider<CautionSelectFileNotifier> cautionSelectFileNotifier{ProviderLifetime::autoDispose};
inline constexpr NotifierProvider<CautionSelectImageNotifier> cautionSelectImageNotifier{ProviderLifetime::autoDispose};

} // namespace hv
