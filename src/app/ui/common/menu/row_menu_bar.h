#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "common/constant/menu_title.h"
#include "model/entity/auth.h"
#include "state/provider_element.h"

class QVBoxLayout;

namespace hv {

class MenuNotifier;
class ProviderContainer;

// The frame of the management screens: a fixed dark column on the left with the logo, one entry per menu
// entry of the user (the current screen's marked and inert), "メイン画面に戻る" and the logout entry; the
// screen's content on the right. The screen replaced the home, so this frame is the one that reacts when
// the session ends: it leaves for a new home, which shows the login screen.
class RowMenuBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowMenuBar)

public:
    RowMenuBar(ProviderContainer &container, QWidget *child, QString title, QWidget *parent = nullptr);
    ~RowMenuBar() override;

    // Fills `page` with a frame around `child`: the one way a management screen shows its content.
    static RowMenuBar *frame(QWidget *page, ProviderContainer &container, QWidget *child, QString title);

    [[nodiscard]] const QString &title() const { return _title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showEntries(const QList<MenuTitle> &menus);
    void onSessionChanged(const std::shared_ptr<const Auth> &prev, const std::shared_ptr<const Auth> &next);
    void leaveForHome();
    void unhook();

    ProviderContainer &_container;
    QString _title;
    ProviderSubscription _notifierLink;
    std::shared_ptr<MenuNotifier> _notifier;
    ProviderSubscription _menus;
    ProviderSubscription _session;
    QWidget *_column;
    QVBoxLayout *_entries = nullptr;
    // False once its route is removed or it has left for the home.
    bool _hooked = true;
    bool _watchingRoute = false;
};

} // namespace hv
