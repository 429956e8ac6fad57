#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include "state/provider.h"

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace hv {

// The frame of a detail shown over the map (the rendezvous-point and the caution detail): a white card 480
// wide and 0.83 of the window's height with a header (title, the detail's own actions, close) above the
// body. While its route is open it raises its shown flag after every frame it paints, and the frame holds
// that flag while it lives: the map hides its controls as long as a detail is up.
class DetailOverMapFrame : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailOverMapFrame)

public:
    // At the map's right edge, vertically centred, so the map stays visible on its left.
    static constexpr QPointF kAlignment{0.93, 0};

    ~DetailOverMapFrame() override;

    [[nodiscard]] QString title() const { return _title; }
    QSize sizeHint() const override;
    // Its height is the window's share, never the height its wrapped texts would want.
    bool hasHeightForWidth() const override { return false; }

protected:
    DetailOverMapFrame(ProviderContainer &container, const StateProvider<bool> &shownFlag, const QString &title,
                       QWidget *parent = nullptr);

    [[nodiscard]] ProviderContainer &container() const { return _container; }
    // The header's room for the detail's own buttons, before the close button.
    [[nodiscard]] QHBoxLayout *headerActions() const { return _actions; }
    [[nodiscard]] QVBoxLayout *body() const { return _body; }
    // Lowers the shown flag, then closes the route that holds the detail.
    void closeDetail();
    // The close button; closeDetail unless the detail clears more of the map's state.
    virtual void onClose();

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void raiseShownFlag();

    ProviderContainer &_container;
    const StateProvider<bool> &_shownFlag;
    QString _title;
    QHBoxLayout *_actions;
    QVBoxLayout *_body;
    bool _raiseQueued = false;
    ProviderSubscription _shown;
};

} // namespace hv
