#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "state/provider_element.h"
#include "ui/flight_memo/destination_search_notifier.h"

class QLabel;
class QListView;
class QVBoxLayout;

namespace hv {

class ProviderContainer;
class RpResultDelegate;
class SlidingSegmentedControl;
template <class Item>
class RecordTableModel;

// The destination search in the flight memo panel's slot, 396 px: the title with its back arrow, the tabs
// "RP検索" / "座標検索" and below them the side panel's rendezvous-point form (whose "リセット" touches only the
// shared conditions) or the coordinate page. Holds the tab, so every pick opens on "RP検索".
class DestinationSearchPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DestinationSearchPage)

public:
    explicit DestinationSearchPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~DestinationSearchPage() override;

private:
    void showContent(DestinationSearchMenu menu);

    ProviderContainer &_container;
    SlidingSegmentedControl *_tabs;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
    ProviderSubscription _menu;
};

// The destination results in the slot, 552 px: nothing until the search has a list, then "検索結果：n件" with
// a back arrow that ends the pick, and the points ordered by DestinationSortKey with the side panel's rows.
// A tap on a point with a position writes it into today's memo at the picked index.
class DestinationSearchResultPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DestinationSearchResultPage)

public:
    explicit DestinationSearchResultPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~DestinationSearchResultPage() override;

    [[nodiscard]] RecordTableModel<std::shared_ptr<RendezvousPoint>> &model() const { return *_model; }
    // Taps the row as a user would.
    void tapRow(int row);

private:
    void take(const QList<std::shared_ptr<RendezvousPoint>> &list);

    ProviderContainer &_container;
    RecordTableModel<std::shared_ptr<RendezvousPoint>> *_model;
    RpResultDelegate *_delegate;
    QWidget *_title = nullptr;
    QListView *_list;
    QVBoxLayout *_column;
};

[[nodiscard]] QWidget *destinationSearchPage(ProviderContainer &container);
[[nodiscard]] QWidget *destinationSearchResultPage(ProviderContainer &container);

} // namespace hv
