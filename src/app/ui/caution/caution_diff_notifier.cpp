/*
 * Supplies the caution-specific steps of a change-list pull: CautionPull fetches the changes and
 * names the change-time key, and storeEditedChanges writes the reply. Apart from that, two methods
 * run the detail pass for a single attachment.
 */
#include "ui/caution/caution_diff_notifier.h"

#include <memory>
#include <utility>

#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/pulled_changes.h"

namespace hv {

CautionDiffNotifier::CautionDiffNotifier(Ref ref)
    : ChangeListNotifier(std::move(ref), CautionPull::kChangeTimeKey.toString())
{}

CautionDiffNotifier::~CautionDiffNotifier() = default;

QCoro::Task<Result<ApiCautions>> CautionDiffNotifier::fetchChanges(Ref ref, QString updatedAt)
{
    return CautionPull::fetch(ref.container(), std::move(updatedAt), std::nullopt);
}

QCoro::Task<bool> CautionDiffNotifier::store(Ref ref, ApiCautions reply)
{
    return storeEditedChanges<CautionPull>(std::move(ref), std::move(reply));
}

QCoro::Task<> CautionDiffNotifier::fetchDetailReferenceFile(CautionFile file)
{
    // The container is reached through the ref, so an unmounted ref ends the call before it is
    // touched.
    if (!ref().mounted()) {
        co_return;
    }
    ProviderContainer *container = &ref().container();
    // The path is read before the next line moves the file into the shared row; afterwards the
    // file would be in a moved-from state.
    const QString path = CautionFileDictionary::getPath(file);
    const std::shared_ptr<CautionFile> row = std::make_shared<CautionFile>(std::move(file));
    QCoro::Task<> pass = CautionFileDictionary::detailPass(row, path, *container);
    co_await std::move(pass);
}

QCoro::Task<> CautionDiffNotifier::fetchDetailVicinityPhotoFile(CautionImage image)
{
    if (!ref().mounted()) {
        co_return;
    }
    ProviderContainer *container = &ref().container();
    // As for the reference file, the path has to be taken before the image is moved.
    const QString path = CautionImageDictionary::getPath(image);
    const std::shared_ptr<CautionImage> row = std::make_shared<CautionImage>(std::move(image));
    QCoro::Task<> pass = CautionImageDictionary::detailPass(row, path, *container);
    co_await std::move(pass);
}

} // namespace hv
