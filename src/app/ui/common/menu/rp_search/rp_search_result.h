#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "state/provider_element.h"

class QLabel;
class QListView;

namespace hv {

class ProviderContainer;
class RpResultDelegate;
struct RendezvousPoint;
struct RpSearchQuery;
template <class Item>
class RecordTableModel;

// A chosen result: its latitude, longitude and rendezvous-point id.
using RendezvousPointResultTap = std::function<void(double latitude, double longitude, qint64 rendezvousPointId)>;

// The results column beside the search panel, 552 px wide: the heading with the count and the back image,
// then the last search's points sorted by their codes. A tap on a point with a position runs the callback and
// closes the column; the back image closes it without one.
class RpSearchResult final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RpSearchResult)

public:
    RpSearchResult(ProviderContainer &container, RendezvousPointResultTap onTapRendezvousPointResult,
                   QWidget *parent = nullptr);
    ~RpSearchResult() override;

    [[nodiscard]] const RendezvousPointResultTap &onTapRendezvousPointResult() const { return _onTap; }
    [[nodiscard]] RecordTableModel<std::shared_ptr<RendezvousPoint>> &model() const { return *_model; }
    // Taps the row as a user would.
    void tapRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCount();

    ProviderContainer &_container;
    RendezvousPointResultTap _onTap;
    RecordTableModel<std::shared_ptr<RendezvousPoint>> *_model;
    RpResultDelegate *_delegate;
    QLabel *_heading;
    QLabel *_back;
    QListView *_list;
    std::shared_ptr<const RpSearchQuery> _shownQuery;
    ProviderSubscription _subscription;
};

[[nodiscard]] QWidget *rpSearchResult(ProviderContainer &container,
                                      RendezvousPointResultTap onTapRendezvousPointResult);

} // namespace hv
