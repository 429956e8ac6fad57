#pragma once

#include <memory>
#include <optional>
#include <tuple>

#include <QPointer>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include "common/constant/preference_key.h"
#include "model/entity/caution.h"
#include "model/entity/operational_schemas.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/rendezvous_point_search.h"
#include "model/entity/setup_local_db_state.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/rendezvous_point_dictionaries.h"
#include "platform/http/cancellation_token.h"
#include "state/change_announcements.h"
#include "state/change_list_gate.h"
#include "state/provider.h"
#include "state/result.h"

namespace hv {

class LocalDb;

// The change-list pulls of the kinds that carry attachments, stated once per kind. The fill, the update and the
// pull after an edit store a kind's change list through storePulledChanges below, the one write of a pulled list.
//
// |                  | caution                 | rendezvous point                |
// |------------------|-------------------------|---------------------------------|
// | collection       | Caution                 | RendezvousPoint                 |
// | change list      | fetchCautionsDiff       | fetchRendezvousPointsDiff       |
// | change-time key  | "caution_updated_at"    | "rendezvous_point_updated_at"   |
// | passes, in order | reference files, photos | reference files, photos         |
// | a failed pass    | keeps the change time   | keeps the change time           |
// | announcement     | cautionsChangedProvider | rendezvousPointsChangedProvider |
//
// The write is one transaction: the records put (a stored one of the same id replaced), then the deleted ids
// removed in the reply's order, an id naming no record passed over; the fill, whose collection was emptied, uses
// no deleted ids. The rules are the same for both kinds:
// - A pass that fails or does not end keeps the change time: it moves only once the records are stored and their
//   attachments are in step, so the next pull asks for the same changes and runs their passes again (a record
//   stored twice is harmless). Moved past a failed pass, those attachments would wait for the next full pass.
// - Reference files before photos: a crew needs a hazard's or a landing site's reference document first, and it
//   is the smaller; a connection that drops during a pull leaves the documents on disk.
// - The kind's announcement, never a provider: the writer names no reader, so the map, the side panel and the
//   management page reload alike. It goes right after the write, before the downloads, so the markers move at
//   once, and only when the reply changed something, so an idle periodic update reloads nothing. A cancel that
//   comes after the reply does not hold it back: the records are stored by then.
struct CautionPull {
    using Reply = ApiCautions;
    using Record = Caution;
    using Passes = std::tuple<CautionFileDictionary, CautionImageDictionary>;
    static constexpr auto schema = &cautionSchema;
    static constexpr QStringView kChangeTimeKey = PreferenceKey::kCautionUpdatedAt;
    static constexpr bool kFailedPassKeepsChangeTime = true;
    static constexpr const ChangeAnnouncement &kAnnouncement = cautionsChangedProvider;
    // The update asks for one month back when no change time is stored.
    static constexpr bool kUpdateFallsBackAMonth = true;
    static constexpr bool SetupLocalDbState::*kDoneFlag = &SetupLocalDbState::didSetupCautions;
    static const ConstList<std::shared_ptr<Caution>> &records(const Reply &reply) { return reply.cautions; }
    static QCoro::Task<Result<Reply>> fetch(ProviderContainer &container, std::optional<QString> since,
                                            std::optional<CancellationToken> token);
};

struct RendezvousPointPull {
    using Reply = ApiRendezvousPoints;
    using Record = RendezvousPoint;
    using Passes = std::tuple<RendezvousPointFileDictionary, RendezvousPointImageDictionary>;
    static constexpr auto schema = &rendezvousPointSchema;
    static constexpr QStringView kChangeTimeKey = PreferenceKey::kRendezvousPointUpdatedAt;
    static constexpr bool kFailedPassKeepsChangeTime = true;
    static constexpr const ChangeAnnouncement &kAnnouncement = rendezvousPointsChangedProvider;
    // Without a stored change time the update asks for every point.
    static constexpr bool kUpdateFallsBackAMonth = false;
    static constexpr bool SetupLocalDbState::*kDoneFlag = &SetupLocalDbState::didSetupRendezvousPoint;
    static const ConstList<std::shared_ptr<RendezvousPoint>> &records(const Reply &reply)
    {
        return reply.rendezvousPoints;
    }
    static QCoro::Task<Result<Reply>> fetch(ProviderContainer &container, std::optional<QString> since,
                                            std::optional<CancellationToken> token);
};

// Which owners a pull's attachment passes go over: every stored one (the fill and the update, which also mend
// what an earlier pass left undone), or those in the change list (the pull after an edit). Orphans are judged
// against every stored owner either way.
enum class AttachmentSweep { everyOwner, changedOwners };

// What a pulled list is written over: the stored records, whose deleted ids it removes after its records are put
// (the update and the pull after an edit), or a collection the fill has just emptied, where the list's deleted
// ids are not used: a whole list that names a record both ways keeps it.
enum class PulledListTarget { storedRecords, emptiedCollection };

struct PullScope {
    // Null once the program has closed: the store then stops after its next step.
    QPointer<ProviderContainer> container;
    std::shared_ptr<LocalDb> database;
    AttachmentSweep sweep = AttachmentSweep::everyOwner;
    std::optional<CancellationToken> token;
    PulledListTarget target = PulledListTarget::storedRecords;
};

// Stores one pulled change list of the kind: the write, the announcement when the list changed anything, then
// the attachment passes in the kind's order. True when the change time may move on: the passes ran to their end.
// False when the token was cancelled or the program closed on the way. A write that ended is announced while the
// program lives, even when the token was cancelled during it. Throws with the write's error (nothing
// stored) and, where the kind keeps the change time then, with a failed pass's.
template <class Kind>
[[nodiscard]] QCoro::Task<bool> storePulledChanges(PullScope scope, typename Kind::Reply reply);

// The pull of the fill and the update: the change list since `since` (none: the whole list), stored over `target`
// with passes over every stored owner, and the change time moved on only when those ended. A cancelled request
// stores nothing; any other failed request throws LocalDbStepError.
template <class Kind>
[[nodiscard]] QCoro::Task<> pullForEveryOwner(QPointer<ProviderContainer> container, std::shared_ptr<LocalDb> database,
                                              std::optional<CancellationToken> token, ChangeListPull turn,
                                              std::optional<QString> since, PulledListTarget target);

// The store of a pull after an edit, over the owners in the list, through the database the Ref's container opens.
// False once the Ref's provider is gone.
template <class Kind>
[[nodiscard]] QCoro::Task<bool> storeEditedChanges(Ref ref, typename Kind::Reply reply);

extern template QCoro::Task<bool> storePulledChanges<CautionPull>(PullScope, ApiCautions);
extern template QCoro::Task<bool> storePulledChanges<RendezvousPointPull>(PullScope, ApiRendezvousPoints);
extern template QCoro::Task<> pullForEveryOwner<CautionPull>(QPointer<ProviderContainer>, std::shared_ptr<LocalDb>,
                                                             std::optional<CancellationToken>, ChangeListPull,
                                                             std::optional<QString>, PulledListTarget);
extern template QCoro::Task<> pullForEveryOwner<RendezvousPointPull>(QPointer<ProviderContainer>,
                                                                     std::shared_ptr<LocalDb>,
                                                                     std::optional<CancellationToken>, ChangeListPull,
                                                                     std::optional<QString>, PulledListTarget);
extern template QCoro::Task<bool> storeEditedChanges<CautionPull>(Ref, ApiCautions);
extern template QCoro::Task<bool> storeEditedChanges<RendezvousPointPull>(Ref, ApiRendezvousPoints);

} // namespace hv
