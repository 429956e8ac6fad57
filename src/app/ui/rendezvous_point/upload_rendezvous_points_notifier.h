#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/api/upload_error.h"
#include "model/entity/upload_result_entity.h"
#include "state/provider.h"

class QTemporaryDir;

namespace hv {

class RendezvousPointRepository;
class TransportError;

// The bulk registration's steps: choosing the zip, the server checking it, the confirmation, and the end.
enum class UploadState {
    initial,
    verifying,
    uploaded,
    invalid,
    successed,
};

// A chosen zip of 1 GiB or more: the server would refuse it, so it is never sent.
class FileTooLergeException final : public std::runtime_error
{
public:
    FileTooLergeException() : std::runtime_error("the zip is 1 GiB or larger") {}
};

// The chosen zip's path, none until one is chosen. The CSV taken out of it lives in a private folder of its
// own (0700, under the temporary folder) until the dialog goes, or until whoever took the folder drops it.
class ZipFileStateNotifier final : public Notifier<std::optional<QString>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZipFileStateNotifier)

public:
    // The server's limit: a zip of this size or more is refused before any request.
    static constexpr qint64 kSizeLimit = 1024LL * 1024 * 1024;

    explicit ZipFileStateNotifier(Ref ref);
    ~ZipFileStateNotifier() override;

    // The picker for one "zip" file. A cancel changes nothing; a file of kSizeLimit bytes or more throws
    // FileTooLergeException; any other file becomes the state.
    QCoro::Task<> select();
    // The chosen zip's file name, none without one.
    [[nodiscard]] std::optional<QString> name() const;
    // The archive's "RP.csv" streamed into a fresh private folder: its path, or none without a zip, without such
    // an entry, or when reading or writing failed (a damaged entry, a broken cap, no temporary folder).
    QCoro::Task<std::optional<QString>> getCsv();
    // Hands the private folder over: it and the CSV in it go when the caller drops it.
    [[nodiscard]] std::shared_ptr<QTemporaryDir> takeCsvFolder();

private:
    Ref _ref;
    // Shared with the extraction running on a worker, so the folder goes only when both are done with it.
    std::shared_ptr<QTemporaryDir> _folder;
};

// The dialog's state and the two requests. Every answer that arrives after the dialog went is dropped.
class UploadRendezvousPointsStateNotifier final : public Notifier<UploadState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadRendezvousPointsStateNotifier)

public:
    explicit UploadRendezvousPointsStateNotifier(Ref ref);
    ~UploadRendezvousPointsStateNotifier() override;

    // "ファイル選択": the zip notifier's select; a zip too large becomes zipFileTooLarge(), any other failure of
    // the picker is ignored.
    QCoro::Task<> chooseZipFile();
    // The first request: the zip and the user id; its results are kept for the second.
    QCoro::Task<> uploadZipFile(QString zipPath);
    // "読み込む": the CSV taken out of the chosen zip, registered, and its private folder removed.
    QCoro::Task<> registerChosenZip();
    // The second request: the CSV with the kept results; none gives noRpCsv without a request. Any 2xx
    // registered the points, whatever its body.
    QCoro::Task<> register_(std::optional<QString> csvPath);
    void zipFileTooLarge();

    [[nodiscard]] const QList<UploadResultEntity> &uploadResults() const { return _uploadResults; }
    [[nodiscard]] const UploadError &uploadError() const { return _uploadError; }

private:
    // Held for a whole request: the repository may go with its last listener.
    struct RequestStart {
        std::shared_ptr<RendezvousPointRepository> repository;
        QString userId;
    };
    // Enters verifying; what the request goes out with.
    RequestStart startRequest();
    // The failed request's UploadError, its refusal read on a worker when it is long; dropped when the dialog went
    // meanwhile. The caller hands over its last hold of the failure, so that the worker frees a body of hundreds of
    // MB, not this thread.
    QCoro::Task<> failWith(std::shared_ptr<const TransportError> failure);
    void fail(UploadError error);

    Ref _ref;
    QList<UploadResultEntity> _uploadResults;
    UploadError _uploadError;
};

// Both disposed with the dialog.
inline constexpr NotifierProvider<ZipFileStateNotifier> zipFileStateProvider{ProviderLifetime::autoDispose};
inline constexpr NotifierProvider<UploadRendezvousPointsStateNotifier> uploadRendezvousPointsStateProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
