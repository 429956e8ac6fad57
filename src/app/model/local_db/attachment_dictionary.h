#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include "common/util/const_list.h"
#include "model/entity/caution.h"
#include "model/entity/caution_attachment.h"
#include "model/entity/file_detail.h"
#include "model/entity/operational_schemas.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/rendezvous_point_attachment.h"
#include "model/local_db/folder_dictionary.h"
#include "platform/http/cancellation_token.h"

namespace hv {

class CautionFilesRepository;
class ProviderContainer;
class RendezvousPointFilesRepository;

using FileDetails = std::optional<ConstList<std::shared_ptr<FileDetail>>>;

// What one kind of attachment keeps apart from the others: its records, its owners and their list of it, the
// folder under the attachment folder, how a moved file is fetched, the repository it downloads through and the
// read provider that shows its records.

// Rendezvous points file under "RP" / their folder key, which follows the point's names: files move with it.
struct RendezvousPointOwned {
    using Owner = RendezvousPoint;
    using Repository = RendezvousPointFilesRepository;
    static constexpr QStringView kFolder = u"RP";
    static constexpr bool kFollowsOwnerKey = true;
    static constexpr auto ownerSchema = &rendezvousPointSchema;
    static std::shared_ptr<Repository> repository(ProviderContainer &container);
};

// Cautions file under "Caution" / their id, which never changes.
struct CautionOwned {
    using Owner = Caution;
    using Repository = CautionFilesRepository;
    static constexpr QStringView kFolder = u"Caution";
    static constexpr bool kFollowsOwnerKey = false;
    static constexpr bool kMovedFromWantedUrl = false;
    static constexpr auto ownerSchema = &cautionSchema;
    static std::shared_ptr<Repository> repository(ProviderContainer &container);
};

struct RendezvousPointFileTraits final : RendezvousPointOwned {
    using Record = RendezvousPointFile;
    static constexpr auto schema = &rendezvousPointFileSchema;
    // A moved file is fetched again from the URL stored with it.
    static constexpr bool kMovedFromWantedUrl = false;
    static const FileDetails &attachments(const Owner &owner) { return owner.referenceFiles; }
    static void invalidateRecords(ProviderContainer &container);
};

struct RendezvousPointImageTraits final : RendezvousPointOwned {
    using Record = RendezvousPointImage;
    static constexpr auto schema = &rendezvousPointImageSchema;
    // A moved photo is fetched from the URL the point lists now.
    static constexpr bool kMovedFromWantedUrl = true;
    static const FileDetails &attachments(const Owner &owner) { return owner.vicinityPhotoFiles; }
    static void invalidateRecords(ProviderContainer &container);
};

struct CautionFileTraits final : CautionOwned {
    using Record = CautionFile;
    static constexpr auto schema = &cautionFileSchema;
    static const FileDetails &attachments(const Owner &owner) { return owner.cautionReferenceFiles; }
    static void invalidateRecords(ProviderContainer &container);
};

struct CautionImageTraits final : CautionOwned {
    using Record = CautionImage;
    static constexpr auto schema = &cautionImageSchema;
    static const FileDetails &attachments(const Owner &owner) { return owner.cautionVicinityPhotoFiles; }
    static void invalidateRecords(ProviderContainer &container);
};

// Keeps the downloaded attachments of one kind, and their records, in step with the owners stored in the local
// database. The owners' attachments are downloaded into the documents folder under kAttachmentFolderName, one
// folder per owner, and one record per attachment is stored. Matching is by fileId alone.
//
// Every pass of one kind holds that kind's turn for its whole run, so passes started together end as if run one
// after the other; each builds its own list of wanted attachments. The turns belong to the container the passes run
// through, so passes of two containers never wait for each other. A pass reads the database through isarProvider
// and downloads through the kind's repository provider, both from the container, which must outlive it. A
// cancelled token stops a pass between two attachments, before it deletes anything. Database errors are thrown;
// a failed download only leaves the record's path null, for a later pass to fetch again. When a pass ends, however
// it ends, the kind's read provider reloads, so a detail finds the records the pass stored, moved or deleted.
//
// An attachment without fileId or fileName is left out with a debug line, so its record, when one is stored,
// goes as an orphan.
//
// Two attachments never share one file: the first one an owner lists at a place keeps it (getPath's), a later
// one of the same (cleaned) name in that folder files under its name suffixed with its fileId, and its record's
// path says so.
template <class Traits>
class AttachmentDictionary : public FolderDictionary<AttachmentDictionary<Traits>, &Directories::documents>
{
public:
    using Record = typename Traits::Record;
    using Owner = typename Traits::Owner;
    using Owners = QList<std::shared_ptr<Owner>>;

    AttachmentDictionary() = delete;

    // The full path of the record's file: the documents folder given to init, kAttachmentFolderName, the kind's
    // folder, the owner's folder key and the file name, each name cleaned by sanitizePathComponent. Empty for a
    // record without file name, and before init.
    [[nodiscard]] static QString getPath(const Record &record);

    // Every stored owner: downloads and moves what they list, then deletes the orphans.
    static QCoro::Task<> fullPass(ProviderContainer &container, std::optional<CancellationToken> token = std::nullopt);
    // The given owners only; the orphans are those of every stored owner.
    static QCoro::Task<> diffPass(ProviderContainer &container, Owners owners,
                                  std::optional<CancellationToken> token = std::nullopt);
    // Ensures one attachment's file (stored, or new from an owner's list), then deletes the orphans. A stored
    // record is read again first and fetched where it lies; a new one goes to `path`, getPath's, unless another
    // attachment holds that place.
    static QCoro::Task<> detailPass(std::shared_ptr<Record> record, QString path, ProviderContainer &container,
                                    std::optional<CancellationToken> token = std::nullopt);
};

extern template class AttachmentDictionary<RendezvousPointFileTraits>;
extern template class AttachmentDictionary<RendezvousPointImageTraits>;
extern template class AttachmentDictionary<CautionFileTraits>;
extern template class AttachmentDictionary<CautionImageTraits>;

} // namespace hv
