#pragma once

#include <vector>

#include <QWidget>

#include "state/provider_element.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace hv {

class CircularProgressIndicator;
class ProviderContainer;
class SearchAddressIndexBar;
class SearchAddressList;

// The search panel's "住所検索" tab: the prefecture dropdown, the full address chosen so far, the list of
// the current level with "戻る", and the index bar. It walks the levels through SearchAddressNotifier.
class SearchAddressView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchAddressView)

public:
    explicit SearchAddressView(ProviderContainer &container, QWidget *parent = nullptr);
    ~SearchAddressView() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showListing();
    void showPrefectures();
    // The steps after a list is built: the default prefecture, the scroll to the top, the index, the skip.
    void afterBuild();
    void recentre();

    ProviderContainer &_container;
    QComboBox *_prefectures;
    QLabel *_fullName;
    QToolButton *_back;
    SearchAddressList *_list;
    CircularProgressIndicator *_spinner;
    SearchAddressIndexBar *_index;
    std::vector<ProviderSubscription> _subscriptions;
    bool _watchingRoute = false;
    // Set once the route holding the view is closed (a sign-out replaces every route): the view lingers until
    // deleted and takes no step for the state it no longer shows.
    bool _routeClosed = false;
};

} // namespace hv
