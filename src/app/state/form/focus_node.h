#pragma once

#include <QObject>

namespace hv {

// Whether one input box has the keyboard focus, owned by a form's notifier and fed by the widget that shows
// the box (see LineEditBinder). focusChanged is emitted synchronously when the box gains the focus and when
// it loses it.
class FocusNode final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusNode)

public:
    explicit FocusNode(QObject *parent = nullptr);
    ~FocusNode() override;

    [[nodiscard]] bool hasFocus() const { return _hasFocus; }
    void setHasFocus(bool hasFocus);

signals:
    void focusChanged();

private:
    bool _hasFocus = false;
};

} // namespace hv
