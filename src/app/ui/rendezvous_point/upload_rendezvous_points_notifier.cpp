/*
 * Runs the bulk registration: pick a zip, upload it for checking, then extract its CSV and
 * register that with the results of the check. One notifier holds the zip's path and the
 * extraction folder, the other the dialog's state, the kept results and the last error.
 * uploadZipFile() has to succeed before registerChosenZip(), since the second request sends the
 * rows the first one returned. The coroutines can outlive their notifier, so they keep a QPointer
 * and a copy of the Ref in their frame and check them after a wait before they touch members
 * again.
 */
#include "ui/rendezvous_point/upload_rendezvous_points_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/util/log.h"
#include "model/local_db/bulk_registration_zip.h"
#include "model/repository/rendezvous_point_repository.h"
#include "platform/directories.h"
#include "platform/file_picker.h"
#include "state/app_directory_provider.h"
#include "state/file_picker_provider.h"
#include "state/shared_preference.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The archive's CSV into folder, on a worker: an archive of up to 1 GiB is read from disk there. The folder's
// owner rides along, so the folder outlives the extraction even when the dialog goes meanwhile.
std::optional<QString> extractInto(QString zipPath, std::shared_ptr<QTemporaryDir> folder)
{
    return BulkRegistrationZip::extractCsv(zipPath, folder->path());
}

} // namespace

ZipFileStateNotifier::ZipFileStateNotifier(Ref ref) : Notifier(std::nullopt), _ref(std::move(ref)) {}

ZipFileStateNotifier::~ZipFileStateNotifier() = default;

QCoro::Task<> ZipFileStateNotifier::select()
{
    const QPointer<ZipFileStateNotifier> self(this);
    const Ref ref = _ref;
    const std::shared_ptr<FilePicker> picker = ref.read(filePickerProvider);
    // Named locals live in the coroutine's frame, so they last until the picker has answered, even
    // if it takes them by reference.
    const QString filterName = u"ZIP"_s;
    const QStringList extensions{u"zip"_s};
    const std::optional<QString> picked = co_await picker->pickOne(filterName, extensions);
    // self is tested first; a cancelled picker gives no path and leaves the earlier choice as it
    // is.
    if (!self || !ref.mounted() || !picked) {
        co_return;
    }
    // The limit itself is refused: 1073741824 bytes throw, 1073741823 pass.
    if (QFileInfo(*picked).size() >= kSizeLimit) {
        throw FileTooLergeException();
    }
    setState(*picked);
}

std::optional<QString> ZipFileStateNotifier::name() const
{
    if (!state()) {
        return std::nullopt;
    }
    return QFileInfo(*state()).fileName();
}

QCoro::Task<std::optional<QString>> ZipFileStateNotifier::getCsv()
{
    if (!state()) {
        co_return std::nullopt;
    }
    const QPointer<ZipFileStateNotifier> self(this);
    // Copied into the frame because the notifier and its state may be gone once the extraction
    // ends.
    const QString zipPath = *state();
    std::shared_ptr<QTemporaryDir> folder;
    try {
        const std::shared_ptr<const Directories> directories = _ref.read(directoriesProvider);
        // QTemporaryDir replaces the X's with random characters, so each extraction gets a folder
        // of its own.
        folder = std::make_shared<QTemporaryDir>(QDir(directories->temporary()).filePath(u"bulk-XXXXXX"_s));
    } catch (const DirectoryError &error) {
        log.debug(u"一時フォルダなし: "_s + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    // QTemporaryDir does not throw when the folder cannot be made; it only reports it here.
    if (!folder->isValid()) {
        log.debug(u"一時フォルダを作成できません: "_s + folder->errorString());
        co_return std::nullopt;
    }
    // Drops this notifier's hold on the folder of an earlier extraction; a worker still writing
    // there has its own.
    _folder = folder;
    QFuture<std::optional<QString>> extracting = QtConcurrent::run(&extractInto, zipPath, folder);
    std::optional<QString> csv = co_await extracting;
    if (!self) {
        co_return std::nullopt;
    }
    co_return csv;
}

std::shared_ptr<QTemporaryDir> ZipFileStateNotifier::takeCsvFolder()
{
    // Leaves the member empty, so a second call gives null until getCsv() has made another folder.
    return std::exchange(_folder, nullptr);
}

UploadRendezvousPointsStateNotifier::UploadRendezvousPointsStateNotifier(Ref ref)
    : Notifier(UploadState::initial), _ref(std::move(ref))
{}

UploadRendezvousPointsStateNotifier::~UploadRendezvousPointsStateNotifier() = default;

QCoro::Task<> UploadRendezvousPointsStateNotifier::chooseZipFile()
{
    const QPointer<UploadRendezvousPointsStateNotifier> self(this);
    const Ref ref = _ref;
    try {
        ZipFileStateNotifier &zip = ref.notifier(zipFileStateProvider);
        // An exception thrown inside select() comes out at this co_await, which is why the size
        // limit is handled below.
        co_await zip.select();
    } catch (const FileTooLergeException &) {
        if (self && ref.mounted()) {
            log.info(u"ZIPファイルサイズ超過"_s);
            zipFileTooLarge();
        }
    } catch (const std::exception &error) {
        log.debug(u"ファイル選択失敗: "_s + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> UploadRendezvousPointsStateNotifier::uploadZipFile(QString zipPath)
{
    const QPointer<UploadRendezvousPointsStateNotifier> self(this);
    const Ref ref = _ref;
    try {
        const RequestStart start = startRequest();
        // Declared outside the block so that result, with its own hold on the failure, is
        // destroyed before failWith() runs. The moved pointer is then the last hold this coroutine
        // has.
        std::shared_ptr<const TransportError> failure;
        {
            const Result<ApiUploadResultEntities> result =
                co_await start.repository->fileBulkUpload(zipPath, start.userId);
            if (!self || !ref.mounted()) {
                co_return;
            }
            if (result.isSuccess()) {
                // Stored before the state changes, so the rows are in place once the confirmation
                // can be pressed.
                _uploadResults = result.value().uploadResults.list();
                log.debug(u"ZIPファイルアップロード完了 行数:"_s + QString::number(_uploadResults.size()));
                setState(UploadState::uploaded);
                co_return;
            }
            failure = result.exception();
        }
        co_await failWith(std::move(failure));
    } catch (const std::exception &error) {
        // A reply that did not decode, or any other fault: nothing is known to be stored.
        log.debug(u"ZIPファイルアップロード失敗: "_s + QString::fromUtf8(error.what()));
        if (self && ref.mounted()) {
            fail(UploadError());
        }
    }
}

QCoro::Task<> UploadRendezvousPointsStateNotifier::registerChosenZip()
{
    const QPointer<UploadRendezvousPointsStateNotifier> self(this);
    const Ref ref = _ref;
    // At once, while the CSV is taken out: the confirmation is gone, so a second press cannot register twice.
    setState(UploadState::verifying);
    ZipFileStateNotifier &zip = ref.notifier(zipFileStateProvider);
    // The notifier may go while getCsv() runs, so the reference above must not be used after the
    // wait without this check.
    const QPointer<ZipFileStateNotifier> zipAlive(&zip);
    std::optional<QString> csv = co_await zip.getCsv();
    // The upload keeps the private folder until it has ended and closed the CSV, also when the dialog goes
    // meanwhile: the folder goes with this frame (an open file cannot be removed on Windows).
    const std::shared_ptr<QTemporaryDir> folder = zipAlive ? zipAlive->takeCsvFolder() : nullptr;
    if (self && ref.mounted()) {
        // Awaited, not detached: folder has to stay in this frame while register_() sends the CSV.
        co_await register_(std::move(csv));
    }
}

QCoro::Task<> UploadRendezvousPointsStateNotifier::register_(std::optional<QString> csvPath)
{
    // getCsv() gives none for every failure, so a damaged archive ends in the same error as one
    // without the CSV.
    if (!csvPath) {
        log.info(u"RP.csvなし"_s);
        fail(UploadError(UploadErrorType::noRpCsv));
        co_return;
    }
    const QPointer<UploadRendezvousPointsStateNotifier> self(this);
    const Ref ref = _ref;
    try {
        const RequestStart start = startRequest();
        // A copy in the frame, since the member goes with the notifier while the request may still
        // be running. QList shares its data, so this does not duplicate the rows.
        const QList<UploadResultEntity> results = _uploadResults;
        std::shared_ptr<const TransportError> failure;
        {
            const Result<void> result = co_await start.repository->bulkUpload(*csvPath, results, start.userId);
            if (!self || !ref.mounted()) {
                co_return;
            }
            if (result.isSuccess()) {
                log.debug(u"一括登録完了"_s);
                setState(UploadState::successed);
                co_return;
            }
            failure = result.exception();
        }
        co_await failWith(std::move(failure));
    } catch (const std::exception &error) {
        log.debug(u"一括登録失敗: "_s + QString::fromUtf8(error.what()));
        if (self && ref.mounted()) {
            fail(UploadError());
        }
    }
}

UploadRendezvousPointsStateNotifier::RequestStart UploadRendezvousPointsStateNotifier::startRequest()
{
    // After registerChosenZip() the state is verifying already; for the upload this is where it is
    // entered.
    setState(UploadState::verifying);
    return {_ref.read(rendezvousPointRepositoryProvider), SharedPreference::getUserId()};
}

void UploadRendezvousPointsStateNotifier::zipFileTooLarge()
{
    fail(UploadError(UploadErrorType::uploadFileTooLarge));
}

QCoro::Task<> UploadRendezvousPointsStateNotifier::failWith(std::shared_ptr<const TransportError> failure)
{
    const QPointer<UploadRendezvousPointsStateNotifier> self(this);
    const Ref ref = _ref;
    UploadError error = co_await UploadError::read(std::move(failure));
    if (self && ref.mounted()) {
        fail(std::move(error));
    }
}

void UploadRendezvousPointsStateNotifier::fail(UploadError error)
{
    // The error goes in before the state: the change to invalid makes the dialog build a body from
    // uploadError().
    _uploadError = std::move(error);
    setState(UploadState::invalid);
}

} // namespace hv
