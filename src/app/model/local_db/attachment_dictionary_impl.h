#pragma once

// The body of AttachmentDictionary, included only by the units that instantiate it: one per owner kind, so
// that no unit compiles all four dictionaries.

#include <algorithm>
#include <memory>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>

#include "common/constant/storage_names.h"
#include "common/util/log.h"
#include "common/util/path_component.h"
#include "model/local_db/attachment_dictionary.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/storage_file_dictionary.h"
#include "model/repository/caution_files_repository.h"
#include "model/repository/rendezvous_point_files_repository.h"
#include "state/fifo_lock.h"
#include "state/provider.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

inline bool isPresent(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// A folder key part: "null" for a missing value. An empty value stays empty, as it is no path of its own.
inline QString keyPart(const std::optional<QString> &value)
{
    if (!value) {
        return u"null"_s;
    }
    return value->isEmpty() ? QString() : sanitizePathComponent(*value);
}

template <class Kind>
QString folderKey(const RendezvousPointAttachment<Kind> &record)
{
    const QStringList parts{keyPart(record.locationName), keyPart(record.rendezvousPointName),
                            keyPart(record.gpsNumber)};
    // The parts are clean already; the joined name is cleaned once more only to keep it within the length limit.
    return sanitizePathComponent(parts.join(u'_'));
}

template <class Kind>
QString folderKey(const CautionAttachment<Kind> &record)
{
    return record.cautionId ? QString::number(*record.cautionId) : u"null"_s;
}

template <class Kind>
void takeOwner(RendezvousPointAttachment<Kind> &record, const RendezvousPoint &point)
{
    record.locationName = point.locationName;
    record.rendezvousPointName = point.rendezvousPointName;
    record.gpsNumber = point.gpsNumber;
}

template <class Kind>
void takeOwner(CautionAttachment<Kind> &record, const Caution &caution)
{
    record.cautionId = caution.cautionId;
    record.cautionName = caution.cautionName;
}

template <class Kind>
bool sameKey(const RendezvousPointAttachment<Kind> &a, const RendezvousPointAttachment<Kind> &b)
{
    return a.locationName == b.locationName && a.rendezvousPointName == b.rendezvousPointName &&
           a.gpsNumber == b.gpsNumber;
}

template <class Kind>
void copyKey(RendezvousPointAttachment<Kind> &to, const RendezvousPointAttachment<Kind> &from)
{
    to.locationName = from.locationName;
    to.rendezvousPointName = from.rendezvousPointName;
    to.gpsNumber = from.gpsNumber;
}

template <class Traits>
using RecordPtr = std::shared_ptr<typename Traits::Record>;
template <class Traits>
using Records = QList<RecordPtr<Traits>>;
template <class Traits>
using OwnerList = QList<std::shared_ptr<typename Traits::Owner>>;

// The turns of the passes run through one container: one lane per kind, named by its collection, first come first
// served. Kept for the container's life; a pass holds the lanes through its guard.
inline constexpr Provider<std::shared_ptr<FifoLanes>> attachmentPassTurnsProvider{
    [](Ref) { return std::make_shared<FifoLanes>(); }};

// What the steps of one pass share; copied into each step.
template <class Traits>
struct Pass {
    // Null once the program has closed; the pass then stops at its next check.
    QPointer<ProviderContainer> container;
    std::shared_ptr<LocalDb> db;
    std::shared_ptr<typename Traits::Repository> repository;
    std::optional<CancellationToken> token;

    [[nodiscard]] bool cancelled() const { return !container || (token && token->isCancelled()); }
};

template <class Traits>
Records<Traits> readRecords(ReadTxn &txn)
{
    return txn.collection(Traits::schema()).query().findAll();
}

template <class Traits>
RecordPtr<Traits> readRecord(ReadTxn &txn, qint64 id)
{
    return txn.collection(Traits::schema()).get(id);
}

template <class Traits>
OwnerList<Traits> readOwners(ReadTxn &txn)
{
    return txn.collection(Traits::ownerSchema()).query().findAll();
}

template <class Traits>
void putRecord(WriteTxn &txn, const RecordPtr<Traits> &record)
{
    txn.collection(Traits::schema()).put(record);
}

template <class Traits>
void deleteRecord(WriteTxn &txn, qint64 id)
{
    txn.collection(Traits::schema()).deleteAll({id});
}

// The attachments the owners list, in order, as records without id and path. An attachment without fileId or
// fileName cannot be matched or filed and is left out; a fileId listed twice is filed under its first owner.
template <class Traits>
Records<Traits> wantedRecords(const OwnerList<Traits> &owners)
{
    Records<Traits> wanted;
    QSet<QString> seen;
    for (const auto &owner : owners) {
        if (!owner) {
            continue;
        }
        const FileDetails &details = Traits::attachments(*owner);
        if (!details || details->isEmpty()) {
            continue;
        }
        for (const std::shared_ptr<FileDetail> &detail : *details) {
            if (!detail || !isPresent(detail->fileId) || !isPresent(detail->fileName)) {
                debugPrint(u"skip attachment without fileId or fileName: fileId = "_s +
                           (detail && detail->fileId ? *detail->fileId : u"null"_s));
                continue;
            }
            if (seen.contains(*detail->fileId)) {
                continue;
            }
            seen.insert(*detail->fileId);
            auto record = std::make_shared<typename Traits::Record>();
            record->fileId = detail->fileId;
            record->url = detail->url;
            record->fileName = detail->fileName;
            takeOwner(*record, *owner);
            wanted.append(std::move(record));
        }
    }
    return wanted;
}

template <class Traits>
RecordPtr<Traits> firstWithFileId(const Records<Traits> &records, const QString &fileId)
{
    for (const RecordPtr<Traits> &record : records) {
        if (record->fileId == fileId) {
            return record;
        }
    }
    return {};
}

// The fileIds the given records list.
template <class Traits>
QSet<QString> fileIdsOf(const Records<Traits> &records)
{
    QSet<QString> ids;
    for (const RecordPtr<Traits> &record : records) {
        ids.insert(*record->fileId);
    }
    return ids;
}

// The record's place under its name suffixed with its fileId, in the folder of its own place; empty without
// fileId or file name.
template <class Traits>
QString suffixedPath(const typename Traits::Record &record)
{
    const QString natural = AttachmentDictionary<Traits>::getPath(record);
    if (natural.isEmpty() || !isPresent(record.fileId)) {
        return {};
    }
    return QFileInfo(natural).dir().filePath(storageSuffixedName(*record.fileName, *record.fileId));
}

// Where a stored record's file lies: its stored path when that is one of its two places under its present
// key, else the place getPath gives.
template <class Traits>
QString placeOf(const typename Traits::Record &record)
{
    const QString natural = AttachmentDictionary<Traits>::getPath(record);
    if (record.path && !natural.isEmpty() &&
        (*record.path == natural || *record.path == suffixedPath<Traits>(record))) {
        return *record.path;
    }
    return natural;
}

// The file name the place ends in, for the storage functions' check.
template <class Traits>
QString nameAt(const typename Traits::Record &record, const QString &place)
{
    return place == suffixedPath<Traits>(record) ? storageSuffixedName(*record.fileName, *record.fileId)
                                                 : *record.fileName;
}

// Where each attachment of one kind files during one pass, so that two attachments never share one file: two
// photos "IMG_0001.JPG" of one owner are two files. A place belongs to the first attachment that an owner still
// lists and that holds it: a stored row (the lowest id first), or one handed a place earlier in the pass. A
// later attachment takes its name suffixed with its fileId. A row no owner lists any more holds nothing, as it
// goes at the end of the pass; its file gives way to the one that takes the place.
template <class Traits>
class Places final
{
public:
    Places(const Records<Traits> &stored, const QSet<QString> &listed)
    {
        for (const RecordPtr<Traits> &record : stored) {
            _storedAt.insert(placeOf<Traits>(*record), record->fileId.value_or(QString()));
        }
        for (const RecordPtr<Traits> &record : stored) {
            if (!record->path || !record->fileId || !listed.contains(*record->fileId)) {
                continue;
            }
            const QString place = placeOf<Traits>(*record);
            const auto holder = _holders.constFind(place);
            if (holder == _holders.cend()) {
                _holders.insert(place, *record->fileId);
            } else if (*holder != *record->fileId) {
                // Two rows on one file, as stored before places were handed out: the later one moves and both are
                // fetched again, since the file may hold either one's bytes.
                _shared.insert(place);
                _displaced.insert(record->id);
            }
        }
    }

    // The record's place, held for it from now on: its own when it holds one, else getPath's when free, else
    // the suffixed name. Empty when the record cannot be filed.
    QString claim(const typename Traits::Record &record)
    {
        const QString fileId = record.fileId.value_or(QString());
        if (record.path && !_displaced.contains(record.id)) {
            const QString own = placeOf<Traits>(record);
            if (_holders.value(own) == fileId) {
                return own;
            }
        }
        const QString natural = AttachmentDictionary<Traits>::getPath(record);
        if (natural.isEmpty()) {
            return {};
        }
        const auto holder = _holders.constFind(natural);
        const QString place = holder == _holders.cend() || *holder == fileId ? natural : suffixedPath<Traits>(record);
        _holders.insert(place, fileId);
        return place;
    }

    // Leaves the place to others; a record that moved away.
    void release(const QString &place, const std::optional<QString> &fileId)
    {
        if (fileId && _holders.value(place) == *fileId) {
            _holders.remove(place);
        }
    }

    // True when a file at the place is not this attachment's: a stored row of another fileId files there, or two
    // rows shared it.
    [[nodiscard]] bool foreignFileAt(const QString &place, const std::optional<QString> &fileId) const
    {
        if (place.isEmpty()) {
            return false;
        }
        if (_shared.contains(place)) {
            return true;
        }
        const QList<QString> filedThere = _storedAt.values(place);
        return std::any_of(filedThere.cbegin(), filedThere.cend(),
                           [&fileId](const QString &other) { return other != fileId.value_or(QString()); });
    }

private:
    QMultiHash<QString, QString> _storedAt; // place -> fileIds of the stored rows filed there
    QHash<QString, QString> _holders;       // place -> fileId
    QSet<QString> _shared;
    QSet<qint64> _displaced;
};

// True when the file is at the path afterwards. A present file is never requested again, unless `replace` says it
// belongs to another attachment; the repository writes through a save file, so a failed download leaves nothing
// new at the path. A replaced file that could not be fetched is deleted, so that it is not taken for this one's
// and a later pass fetches it. Never throws.
template <class Traits>
QCoro::Task<bool> downloadStep(Pass<Traits> pass, std::optional<QString> url, QString path, bool replace = false)
{
    if (!replace && !storageNeedToDownload(path)) {
        co_return true;
    }
    bool downloaded = url.has_value();
    if (url) {
        try {
            co_await pass.repository->fetchFiles(*url, path);
        } catch (...) {
            // The repository has written its own debug line.
            downloaded = false;
        }
    }
    if (downloaded) {
        debugPrint(u"successed: path = "_s + path);
    } else if (replace && !storageNeedToDownload(path)) {
        const bool deleted = storageDeleteFileAndFolder(QFileInfo(path).fileName(), path);
        Q_UNUSED(deleted)
    }
    co_return downloaded;
}

// A record that has no path yet, or must leave the one it has, takes the path whatever the download gives; one
// with its path is fetched again when its file is missing, or when the file there may be another's.
template <class Traits>
QCoro::Task<> redownloadStep(Pass<Traits> pass, RecordPtr<Traits> record, QString path, bool replace = false)
{
    if (!path.isEmpty()) {
        if (record->path != path) {
            record->path = path;
            const bool downloaded = co_await downloadStep(pass, record->url, path, replace);
            Q_UNUSED(downloaded)
            co_await pass.db->write(&putRecord<Traits>, record);
        } else if (replace || storageNeedToDownload(path)) {
            const bool downloaded = co_await downloadStep(pass, record->url, path, replace);
            Q_UNUSED(downloaded)
        }
    }
    if (pass.container) {
        Traits::invalidateRecords(*pass.container);
    }
}

// The file's old copy is deleted and it is fetched again under the new key; the record keeps its id. When the
// old file cannot be deleted the record stays as it is, for a later pass.
template <class Traits>
QCoro::Task<> moveStep(Pass<Traits> pass, RecordPtr<Traits> record, RecordPtr<Traits> wanted,
                       std::shared_ptr<Places<Traits>> places)
{
    const QString oldPath = placeOf<Traits>(*record);
    if (!oldPath.isEmpty() && !storageRenameFolder(nameAt<Traits>(*record, oldPath), oldPath)) {
        co_return;
    }
    places->release(oldPath, record->fileId);
    copyKey(*record, *wanted);
    const QString newPath = places->claim(*record);
    const std::optional<QString> url = Traits::kMovedFromWantedUrl ? wanted->url : record->url;
    bool downloaded = false;
    if (!newPath.isEmpty()) {
        downloaded = co_await downloadStep(pass, url, newPath, places->foreignFileAt(newPath, record->fileId));
    }
    record->path = downloaded ? std::optional<QString>(newPath) : std::nullopt;
    co_await pass.db->write(&putRecord<Traits>, record);
}

// Every place a download into which a kill may have cut short.
template <class Traits>
void removeLeftovers(const Records<Traits> &records)
{
    for (const RecordPtr<Traits> &record : records) {
        QSet<QString> places{AttachmentDictionary<Traits>::getPath(*record), suffixedPath<Traits>(*record)};
        if (record->path) {
            places.insert(*record->path);
        }
        for (const QString &place : std::as_const(places)) {
            if (!place.isEmpty()) {
                storageRemoveLeftovers(place);
            }
        }
    }
}

// False when the pass was cancelled before it went through the list. Downloads of these attachments that a kill
// cut short go first: their temporary files would keep emptied folders alive. `listed` holds the fileIds every
// stored owner lists.
template <class Traits>
QCoro::Task<bool> addAndModify(Pass<Traits> pass, Records<Traits> wanted, QSet<QString> listed)
{
    const Records<Traits> stored = co_await pass.db->read(&readRecords<Traits>);
    removeLeftovers<Traits>(stored);
    removeLeftovers<Traits>(wanted);
    const auto places = std::make_shared<Places<Traits>>(stored, listed);
    for (const RecordPtr<Traits> &want : wanted) {
        if (pass.cancelled()) {
            co_return false;
        }
        const RecordPtr<Traits> match = firstWithFileId<Traits>(stored, *want->fileId);
        if (!match) {
            auto fresh = std::make_shared<typename Traits::Record>(*want);
            const QString path = places->claim(*fresh);
            bool downloaded = false;
            if (!path.isEmpty()) {
                downloaded = co_await downloadStep(pass, fresh->url, path, places->foreignFileAt(path, fresh->fileId));
            }
            fresh->path = downloaded ? std::optional<QString>(path) : std::nullopt;
            co_await pass.db->write(&putRecord<Traits>, fresh);
            continue;
        }
        const RecordPtr<Traits> current = co_await pass.db->read(&readRecord<Traits>, match->id);
        if (!current) {
            continue;
        }
        if constexpr (Traits::kFollowsOwnerKey) {
            if (!sameKey(*current, *want)) {
                co_await moveStep(pass, current, want, places);
                continue;
            }
        }
        const QString path = places->claim(*current);
        co_await redownloadStep(pass, current, path, places->foreignFileAt(path, current->fileId));
    }
    co_return !pass.cancelled();
}

// Deletes the records no owner lists any more, with their files and emptied folders. A record whose file cannot
// be deleted stays while it has a path; a record without file name has no file to find and goes. An orphan whose
// place a listed record holds loses only its record: the file there is the listed one's.
template <class Traits>
QCoro::Task<> deleteOrphans(Pass<Traits> pass, Records<Traits> wanted)
{
    const QSet<QString> wantedIds = fileIdsOf<Traits>(wanted);
    const Records<Traits> stored = co_await pass.db->read(&readRecords<Traits>);
    QSet<QString> heldPlaces;
    for (const RecordPtr<Traits> &record : stored) {
        if (record->fileId && wantedIds.contains(*record->fileId)) {
            heldPlaces.insert(placeOf<Traits>(*record));
        }
    }
    for (const RecordPtr<Traits> &record : stored) {
        if (pass.cancelled()) {
            co_return;
        }
        if (record->fileId && wantedIds.contains(*record->fileId)) {
            continue;
        }
        const QString path = placeOf<Traits>(*record);
        const bool gone = path.isEmpty() || heldPlaces.contains(path) ||
                          storageDeleteFileAndFolder(nameAt<Traits>(*record, path), path) || !record->path;
        if (gone) {
            co_await pass.db->write(&deleteRecord<Traits>, record->id);
        }
    }
}

// The pass's shared parts, taken under the kind's turn.
template <class Traits>
QCoro::Task<Pass<Traits>> openPass(ProviderContainer *container, std::optional<CancellationToken> token)
{
    Pass<Traits> pass{container, {}, Traits::repository(*container), std::move(token)};
    pass.db = co_await container->future(isarProvider);
    co_return pass;
}

// A pass holds its kind's turn from before its first read until it ends.
template <class Traits>
struct Turn {
    FifoGuard guard;
    Pass<Traits> pass;
};

// The kind's turn and the open pass; nothing when the pass was cancelled or the program closed while it waited.
template <class Traits>
QCoro::Task<std::optional<Turn<Traits>>> takeTurn(ProviderContainer *container, std::optional<CancellationToken> token)
{
    const QPointer<ProviderContainer> alive(container);
    const std::shared_ptr<FifoLanes> turns = container->read(attachmentPassTurnsProvider);
    const QString lane = Traits::schema().name();
    FifoGuard guard = co_await turns->acquire(lane);
    if (!alive || (token && token->isCancelled())) {
        co_return std::nullopt;
    }
    Pass<Traits> pass = co_await openPass<Traits>(container, std::move(token));
    co_return Turn<Traits>{std::move(guard), std::move(pass)};
}

// The kind's readers reload once the pass ends, however it ends: its steps also store new records, move them and
// delete orphans, where no re-download step follows to say so.
template <class Traits>
auto readersReloadAtEnd(const Pass<Traits> &pass)
{
    return qScopeGuard([container = pass.container] {
        if (container) {
            Traits::invalidateRecords(*container);
        }
    });
}

// The attachments every stored owner lists (wantedRecords), found on the store's thread: the owners, every
// stored record of the kind, never reach the UI thread, where freeing them stalled it for up to a second.
template <class Traits>
Records<Traits> readWantedRecords(ReadTxn &txn)
{
    return wantedRecords<Traits>(readOwners<Traits>(txn));
}

template <class Traits>
QCoro::Task<Records<Traits>> readAllWanted(Pass<Traits> pass)
{
    co_return co_await pass.db->read(&readWantedRecords<Traits>);
}

} // namespace

template <class Traits>
QString AttachmentDictionary<Traits>::getPath(const Record &record)
{
    const QString directory = AttachmentDictionary::baseFolder();
    if (directory.isEmpty() || !isPresent(record.fileName)) {
        return {};
    }
    const QStringList parts{kAttachmentFolderName.toString(), Traits::kFolder.toString(), folderKey(record),
                            sanitizePathComponent(*record.fileName)};
    return QDir(directory).filePath(parts.join(u'/'));
}

template <class Traits>
QCoro::Task<> AttachmentDictionary<Traits>::fullPass(ProviderContainer &container,
                                                     std::optional<CancellationToken> token)
{
    ProviderContainer *const containerPtr = &container;
    std::optional<Turn<Traits>> turn = co_await takeTurn<Traits>(containerPtr, std::move(token));
    if (!turn) {
        co_return;
    }
    const Pass<Traits> &pass = turn->pass;
    const auto reload = readersReloadAtEnd(pass);
    const Records<Traits> wanted = co_await readAllWanted(pass);
    const QSet<QString> listed = fileIdsOf<Traits>(wanted);
    const bool finished = co_await addAndModify(pass, wanted, listed);
    if (!finished) {
        co_return;
    }
    co_await deleteOrphans(pass, wanted);
}

template <class Traits>
QCoro::Task<> AttachmentDictionary<Traits>::diffPass(ProviderContainer &container, Owners owners,
                                                     std::optional<CancellationToken> token)
{
    ProviderContainer *const containerPtr = &container;
    std::optional<Turn<Traits>> turn = co_await takeTurn<Traits>(containerPtr, std::move(token));
    if (!turn) {
        co_return;
    }
    const Pass<Traits> &pass = turn->pass;
    const auto reload = readersReloadAtEnd(pass);
    // Named: GCC 12 may destroy a temporary of a co_await expression twice.
    const Records<Traits> changed = wantedRecords<Traits>(owners);
    const Records<Traits> wantedBefore = co_await readAllWanted(pass);
    const QSet<QString> listed = fileIdsOf<Traits>(wantedBefore);
    const bool finished = co_await addAndModify(pass, changed, listed);
    if (!finished) {
        co_return;
    }
    const Records<Traits> wanted = co_await readAllWanted(pass);
    co_await deleteOrphans(pass, wanted);
}

template <class Traits>
QCoro::Task<> AttachmentDictionary<Traits>::detailPass(std::shared_ptr<Record> record, QString path,
                                                       ProviderContainer &container,
                                                       std::optional<CancellationToken> token)
{
    ProviderContainer *const containerPtr = &container;
    std::optional<Turn<Traits>> turn = co_await takeTurn<Traits>(containerPtr, std::move(token));
    if (!turn) {
        co_return;
    }
    const Pass<Traits> &pass = turn->pass;
    const auto reload = readersReloadAtEnd(pass);
    // The place is the pass's to give: getPath's for a new record, as the caller computed it, unless another
    // attachment holds it.
    Q_UNUSED(path)
    if (record && isPresent(record->fileId) && isPresent(record->fileName)) {
        // The caller built its record before this pass had its turn: what is stored now counts. A record that
        // was never stored is looked up by fileId, so that it is not stored twice; one deleted meanwhile stays
        // deleted.
        const Records<Traits> stored = co_await pass.db->read(&readRecords<Traits>);
        const Records<Traits> wantedNow = co_await readAllWanted(pass);
        Places<Traits> places(stored, fileIdsOf<Traits>(wantedNow));
        const bool isNew = record->id == kAutoIncrement;
        RecordPtr<Traits> current;
        for (const RecordPtr<Traits> &candidate : stored) {
            if (isNew ? candidate->fileId == record->fileId : candidate->id == record->id) {
                current = candidate;
                break;
            }
        }
        if (current) {
            const QString currentPath = places.claim(*current);
            co_await redownloadStep(pass, current, currentPath, places.foreignFileAt(currentPath, current->fileId));
        } else if (isNew) {
            const RecordPtr<Traits> fresh = std::make_shared<Record>(*record);
            const QString place = places.claim(*fresh);
            co_await redownloadStep(pass, fresh, place, places.foreignFileAt(place, fresh->fileId));
        }
    } else {
        debugPrint(u"skip attachment without fileId or fileName"_s);
    }
    if (pass.cancelled()) {
        co_return;
    }
    const Records<Traits> wanted = co_await readAllWanted(pass);
    co_await deleteOrphans(pass, wanted);
}

} // namespace hv
