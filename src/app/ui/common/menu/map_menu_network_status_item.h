#pragma once

#include <QColor>
#include <QWidget>

#include "state/provider_element.h"

class QLabel;

namespace hv {

class ProviderContainer;

// The connection status at the foot of the rail, icon above text: "Online" in blue, "Offline" in red, and
// for emergency users, who work offline whatever the network, always "Offline\n Mode". The role is read
// once; the connection is followed.
class MapMenuNetworkStatusItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapMenuNetworkStatusItem)

public:
    explicit MapMenuNetworkStatusItem(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapMenuNetworkStatusItem() override;

    [[nodiscard]] QString text() const;
    [[nodiscard]] const QColor &colour() const { return _colour; }

private:
    void showStatus(bool online);

    bool _emergency;
    ProviderSubscription _online;
    QLabel *_icon;
    QLabel *_text;
    QColor _colour;
};

} // namespace hv
