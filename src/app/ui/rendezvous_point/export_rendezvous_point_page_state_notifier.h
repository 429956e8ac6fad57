#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/location.h"
#include "model/entity/location_group.h"
#include "model/entity/rendezvous_point_csv.h"
#include "model/entity/user.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "ui/rendezvous_point/export_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

namespace hv {

// How the last "CSV出力" ended.
enum class ExportOutcome {
    none,       // none started, or the running one was cancelled
    running,    // fetching the pages
    written,    // the file is committed
    pageFailed, // a page failed: no file
    fileFailed, // the downloads folder or the file could not be written: no file
};

// The export dialog's range, layout, ticked columns and progress.
struct ExportRendezvousPointValue {
    // Nothing chosen: id 0 and no name.
    std::shared_ptr<const LocationGroup> _locationGroup;
    // The blank location: every base of the group.
    std::shared_ptr<const Location> _location;
    // "一括登録用フォーマット": the input layout, whatever the boxes say.
    bool _isOutputCsvForInput = false;
    // One box per key but none, by the key's position; all ticked at first.
    QList<bool> ticked;
    // Set by "CSV出力", cleared once the file is written (a cancelled export leaves it set).
    bool isFetching = true;
    ExportOutcome outcome = ExportOutcome::none;

    [[nodiscard]] bool isTicked(ExportCSVKey key) const;
    // The keys of the ticked boxes, in the table's order.
    [[nodiscard]] QList<ExportCSVKey> tickedKeys() const;
};

// The only writer of the export dialog's state; it lives as long as the dialog. The range follows the rules of
// the management page's search with a choice of its own. "CSV出力" fetches every page of the range through
// the run-long export notifier and writes the file; the bearing, distance and flight-time columns are measured
// from the user's own base for general and cs users, and stay empty for every other role.
class ExportRendezvousPointPageState final : public Notifier<ExportRendezvousPointValue>, public LocationRangeChoice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportRendezvousPointPageState)

public:
    explicit ExportRendezvousPointPageState(Ref ref);
    ~ExportRendezvousPointPageState() override;

    // The dialog's user; chooses the initial group once the group list has loaded.
    void setUser(std::shared_ptr<const User> user);

    [[nodiscard]] const User *rangeUser() const override { return _user.get(); }
    [[nodiscard]] std::shared_ptr<const LocationGroup> chosenLocationGroup() const override
    {
        return state()._locationGroup;
    }
    [[nodiscard]] std::shared_ptr<const Location> chosenLocation() const override { return state()._location; }
    // A data administrator's pick: the base goes back to every base; "全拠点グループ" loads every base again.
    void chooseLocationGroup(std::shared_ptr<const LocationGroup> group) override;
    void chooseLocation(std::shared_ptr<const Location> location) override;

    void setOutputCsvForInput(bool forInput);
    void setTicked(ExportCSVKey key, bool ticked);

    // The base of the user's account attribute, or null: the origin of the computed columns.
    [[nodiscard]] std::shared_ptr<const Location> defaultLocation() const;

    // "CSV出力": fetches every page of the range, then writes the file in the chosen layout.
    void exportCsv();
    // "キャンセル" while the pages load or the file is written: no file is left.
    void cancelExport();

private:
    void update(const std::function<void(ExportRendezvousPointValue &)> &change);
    void applyInitialGroup();
    // Formats and writes the file on a worker thread; the UI thread only reads the folder and the time.
    QCoro::Task<> write(ExportPoints points, QList<ExportCSVKey> keys, std::shared_ptr<const Location> location,
                        bool forInput);

    bool updateShouldNotify(const ExportRendezvousPointValue &, const ExportRendezvousPointValue &) const override
    {
        return true;
    }

    Ref _ref;
    std::shared_ptr<const User> _user;
    // Counts the exports started and cancelled, so that a file finished after a cancel or a newer start
    // reports nothing.
    quint64 _run = 0;
    // The cancel of the file being written, if any.
    std::shared_ptr<std::atomic<bool>> _writing;
};

// Disposed with the dialog, so every opening starts from the defaults.
inline constexpr NotifierProvider<ExportRendezvousPointPageState> exportRendezvousPointPageStateProvider{
    ProviderLifetime::autoDispose};

// The keys of the ticked boxes.
inline constexpr Provider<QList<ExportCSVKey>> _exportKeysProvider{
    [](Ref ref) { return ref.watch(exportRendezvousPointPageStateProvider).tickedKeys(); },
    ProviderLifetime::autoDispose};
// Whether an export runs; the progress dialog shares it with the export dialog.
inline constexpr Provider<bool> isFetchingProvider{
    [](Ref ref) { return ref.watch(exportRendezvousPointPageStateProvider).isFetching; },
    ProviderLifetime::autoDispose};

} // namespace hv
