/*
 * Checks a point's attachments against the stored rows and the disk, decides on the add-to-memo
 * button and adds the point to the flight memo. Both checks take the same path: wait for the rows,
 * compare them with the point's own file list, then hand what is missing to the change-list
 * notifier and return the entries. Since they suspend, they work on a local copy of the Ref and
 * ask after each wait whether it is still mounted. The memo part runs without suspending and
 * leaves the sending to a detached task.
 */
#include "ui/rendezvous_point/detail_rendezvous_point_notifier.h"

#include <utility>

#include "common/constant/user_role.h"
#include "model/local_db/local_read_providers.h"
#include "state/connectivity_state.h"
#include "state/detach.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/flight_memo/current_flight_memo_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_diff_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Makes the function that turns one of the point's files into a stored row, for either row type,
// as both have the same six fields. The closure shares ownership of the point, so it stays valid
// while the check that holds it is suspended.
template <class DetailRpRow>
std::function<DetailRpRow(const FileDetail &)> rowOf(std::shared_ptr<const RendezvousPoint> point)
{
    return [point = std::move(point)](const FileDetail &detail) {
        DetailRpRow row;
        row.fileId = detail.fileId;
        row.url = detail.url;
        row.fileName = detail.fileName;
        row.locationName = point->locationName;
        row.rendezvousPointName = point->rendezvousPointName;
        row.gpsNumber = point->gpsNumber;
        return row;
    };
}

// A point without a file list is treated like one with an empty list.
QList<std::shared_ptr<FileDetail>> detailRpListOr(const std::optional<ConstList<std::shared_ptr<FileDetail>>> &files)
{
    return files ? files->list() : QList<std::shared_ptr<FileDetail>>();
}

} // namespace

DetailRendezvousPointNotifier::DetailRendezvousPointNotifier(Ref ref) : _ref(std::move(ref)) {}

QCoro::Task<QList<AttachmentEntry>>
DetailRendezvousPointNotifier::checkFilesExists(std::shared_ptr<const RendezvousPoint> point)
{
    // A copy in the coroutine's frame, so that nothing after a co_await goes through this, which
    // may be gone by then.
    const Ref ref = _ref;
    const QList<std::shared_ptr<RendezvousPointFile>> rows = co_await ref.readFuture(rendezvousPointFileProvider);
    if (!ref.mounted()) {
        co_return {};
    }
    // Read after the wait for the rows, so the check works with the connection as it is now and
    // not as it was at the call.
    const bool online = ref.read(onlineStateProvider);
    QCoro::Task<AttachmentCheck<RendezvousPointFile>> checking = checkAttachments<RendezvousPointFile>(
        rows, detailRpListOr(point->referenceFiles), rowOf<RendezvousPointFile>(point), online);
    const AttachmentCheck<RendezvousPointFile> check = co_await std::move(checking);
    // The entries are already worked out and still go to the caller; only the downloads are
    // dropped, because the Ref may no longer be used to reach another notifier.
    if (!ref.mounted()) {
        co_return check.entries;
    }
    // Each row is copied into its own shared object, as check ends with this coroutine while the
    // downloads go on.
    for (const RendezvousPointFile &file : check.toFetch) {
        ref.notifier(rendezvousPointDiffNotifierProvider)
            .fetchDetailReferenceFile(std::make_shared<RendezvousPointFile>(file));
    }
    co_return check.entries;
}

// The same steps as checkFilesExists, over the stored image rows and the point's vicinity photos.
QCoro::Task<QList<AttachmentEntry>>
DetailRendezvousPointNotifier::checkImagesExists(std::shared_ptr<const RendezvousPoint> point)
{
    const Ref ref = _ref;
    const QList<std::shared_ptr<RendezvousPointImage>> rows = co_await ref.readFuture(rendezvousPointImageProvider);
    if (!ref.mounted()) {
        co_return {};
    }
    const bool online = ref.read(onlineStateProvider);
    QCoro::Task<AttachmentCheck<RendezvousPointImage>> checking = checkAttachments<RendezvousPointImage>(
        rows, detailRpListOr(point->vicinityPhotoFiles), rowOf<RendezvousPointImage>(point), online);
    const AttachmentCheck<RendezvousPointImage> check = co_await std::move(checking);
    if (!ref.mounted()) {
        co_return check.entries;
    }
    for (const RendezvousPointImage &image : check.toFetch) {
        ref.notifier(rendezvousPointDiffNotifierProvider)
            .fetchDetailVicinityPhotoFile(std::make_shared<RendezvousPointImage>(image));
    }
    co_return check.entries;
}

bool DetailRendezvousPointNotifier::shouldShowAddDestinationButton(DetailRendezvousPointPageType type) const
{
    const std::shared_ptr<User> user = _ref.read(loginUserProvider);
    // The cheap tests come first and the order matters for one of them: user must be known to be
    // set before its authority is read. A page type whose value is 0 or less never gets the
    // button.
    if (static_cast<int>(type) < 1 || !user || user->authority() != UserRole::cs || !_ref.read(onlineStateProvider)) {
        return false;
    }
    // Today's memo cannot be made without a base with speed and position: no button then.
    return _ref.read(currentFlightMemoNotifierProvider).has_value();
}

DetailRendezvousPointNotifier::Notice DetailRendezvousPointNotifier::addToFlightMemo(const RendezvousPoint &point)
{
    CurrentFlightMemoNotifier *memo = &_ref.notifier(currentFlightMemoNotifierProvider);
    // No memo for today gives the same error notice as a full one, and nothing is changed or sent.
    if (!memo->state()) {
        return {flightMemoFullNotice(), true};
    }
    // A memo must begin at the base, so an empty one becomes base, point, while one that already
    // has a destination only gains the point. Without a user, a location or a hospital name the
    // base goes in with an empty name.
    if (memo->state()->destinations.isEmpty()) {
        const std::shared_ptr<User> user = _ref.read(loginUserProvider);
        const std::shared_ptr<Location> base = user ? user->location() : nullptr;
        (void)memo->addDestinationToLastCommon(base ? base->baseHospitalName.value_or(QString()) : QString(),
                                               base ? base->latitude.value_or(0) : 0,
                                               base ? base->longitude.value_or(0) : 0);
    }
    const bool added = memo->addDestinationToLast(point);
    // Sent before added is looked at, so a base put in just above reaches the server even when the
    // point itself found no room.
    detach(memo->updateFlightMemo());
    if (!added) {
        return {flightMemoFullNotice(), true};
    }
    return {u"運航情報の末尾に\n"_s + point.rendezvousPointName.value_or(QString()) + u"\nを追加しました"_s, false};
}

} // namespace hv
