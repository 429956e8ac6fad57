#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QList>

#include "model/api/api_failure.h"
#include "state/notifier.h"
#include "state/provider.h"

namespace hv {

struct RendezvousPoint;
class ExportFetchOperation;

using ExportPoints = QList<std::shared_ptr<RendezvousPoint>>;

// The paged fetch behind "CSV出力": every page of the server search for one group and one base, one after the
// other. Each fetch is one operation with its own page counter, cancel flag and result, so a cancelled
// fetch whose page lands late never touches the next one.
class ExportRendezvousPointNotifier final : public Notifier<std::monostate>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportRendezvousPointNotifier)

public:
    explicit ExportRendezvousPointNotifier(Ref ref);
    ~ExportRendezvousPointNotifier() override;

    // Starts the fetch and returns at once; it replaces (and cancels) the one before. It ends with every
    // point (onPoints), cancelled (nothing is called) or with the failure of a page (onFailure): a partial
    // list is never handed on.
    void cancelableFetchExportRendezvousPoints(std::optional<qint64> groupId, std::optional<qint64> baseId,
                                               std::function<void(ExportPoints)> onPoints,
                                               std::function<void(ApiFailure)> onFailure);
    // Stops the stored fetch after its page in flight, whose answer is dropped.
    void cancelFetchExportRendezvousPoints();

private:
    Ref _ref;
    std::shared_ptr<ExportFetchOperation> _operation;
};

// Kept for the whole run, as the dialog that starts a fetch may close before it ends.
inline constexpr NotifierProvider<ExportRendezvousPointNotifier> exportRendezvousPointNotifierProvider{
    ProviderLifetime::kept};

} // namespace hv
