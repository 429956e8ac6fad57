#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "state/provider_element.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace hv {

class GradientButton;
class ProviderContainer;

// The rendezvous-point search form. Every instance shows the one state of rpSearchConditionProvider, so the
// side panel's and the flight memo's forms show each change at once; it only renders that state and calls
// the notifier. "リセット" runs the host's callback first; "検索" shows itself busy while a search waits for the
// first index of the stored points.
class RpSearchCondition final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RpSearchCondition)

public:
    RpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton, QWidget *parent = nullptr);
    ~RpSearchCondition() override;

    [[nodiscard]] const std::function<void()> &onTapResetButton() const { return _onTapResetButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void queueDefaultGroup();

    ProviderContainer &_container;
    std::function<void()> _onTapResetButton;
    QComboBox *_group;
    QComboBox *_location;
    QComboBox *_prefecture;
    QComboBox *_fireHeadquarters;
    QComboBox *_city;
    QLineEdit *_gpsNumber;
    QLineEdit *_name;
    QComboBox *_type;
    QCheckBox *_status;
    GradientButton *_search;
    std::vector<ProviderSubscription> _subscriptions;
    bool _watchingRoute = false;
    // Set once the route holding the form is closed: the form lingers until deleted and sets no default.
    bool _routeClosed = false;
};

[[nodiscard]] QWidget *rpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton);

} // namespace hv
