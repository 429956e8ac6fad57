/*
 * Checks a caution's attachments against the stored rows and starts downloads for those the check
 * lists in toFetch. Both checks take the same path: wait for the rows, read the online state, run
 * checkAttachments, then detach one download per listed file. The entries are returned without
 * waiting for those downloads. The ref is tested after each wait, since the detail may have closed
 * meanwhile.
 */
#include "ui/caution/detail_caution_notifier.h"

#include <utility>

#include "model/local_db/local_read_providers.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "ui/caution/caution_diff_notifier.h"

namespace hv {

namespace {

// Makes the function that turns a file detail into a row carrying the caution's id and name. It
// holds the caution by shared pointer, so it can be called after the caller has let go of its own.
template <class DetailCautionRow>
std::function<DetailCautionRow(const FileDetail &)> rowOf(std::shared_ptr<const Caution> caution)
{
    return [caution = std::move(caution)](const FileDetail &detail) {
        DetailCautionRow row;
        row.fileId = detail.fileId;
        row.url = detail.url;
        row.fileName = detail.fileName;
        row.cautionId = caution->cautionId;
        row.cautionName = caution->cautionName;
        return row;
    };
}

QList<std::shared_ptr<FileDetail>>
detailCautionListOr(const std::optional<ConstList<std::shared_ptr<FileDetail>>> &files)
{
    return files ? files->list() : QList<std::shared_ptr<FileDetail>>();
}

} // namespace

DetailCautionNotifier::DetailCautionNotifier(Ref ref) : _ref(std::move(ref)) {}

QCoro::Task<QList<AttachmentEntry>> DetailCautionNotifier::checkFilesExists(std::shared_ptr<const Caution> caution)
{
    // A copy in the coroutine's frame: after a suspension the code below uses it and not the
    // member, so it does not depend on this object still existing.
    const Ref ref = _ref;
    const QList<std::shared_ptr<CautionFile>> rows = co_await ref.readFuture(cautionFileProvider);
    if (!ref.mounted()) {
        co_return {};
    }
    // Read after the rows have arrived, so the check uses the connection state of that moment and
    // not of the call.
    const bool online = ref.read(onlineStateProvider);
    QCoro::Task<AttachmentCheck<CautionFile>> checking = checkAttachments<CautionFile>(
        rows, detailCautionListOr(caution->cautionReferenceFiles), rowOf<CautionFile>(caution), online);
    const AttachmentCheck<CautionFile> check = co_await std::move(checking);
    // The entries are complete by now and are still returned, but no download starts, as that
    // would need the ref.
    if (!ref.mounted()) {
        co_return check.entries;
    }
    for (const CautionFile &file : check.toFetch) {
        detach(ref.notifier(cautionDiffNotifierProvider).fetchDetailReferenceFile(file));
    }
    co_return check.entries;
}

// Follows checkFilesExists step by step with the photo rows and the photo download; a change to
// the order or the mounted tests there belongs here too.
QCoro::Task<QList<AttachmentEntry>> DetailCautionNotifier::checkImagesExists(std::shared_ptr<const Caution> caution)
{
    const Ref ref = _ref;
    const QList<std::shared_ptr<CautionImage>> rows = co_await ref.readFuture(cautionImageProvider);
    if (!ref.mounted()) {
        co_return {};
    }
    const bool online = ref.read(onlineStateProvider);
    QCoro::Task<AttachmentCheck<CautionImage>> checking = checkAttachments<CautionImage>(
        rows, detailCautionListOr(caution->cautionVicinityPhotoFiles), rowOf<CautionImage>(caution), online);
    const AttachmentCheck<CautionImage> check = co_await std::move(checking);
    if (!ref.mounted()) {
        co_return check.entries;
    }
    for (const CautionImage &image : check.toFetch) {
        detach(ref.notifier(cautionDiffNotifierProvider).fetchDetailVicinityPhotoFile(image));
    }
    co_return check.entries;
}

} // namespace hv
