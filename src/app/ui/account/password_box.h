#pragma once

#include <QLineEdit>

class QAction;

namespace hv {

// A password input of the account form: masked with "•", at most 32 characters, never offered to input
// prediction, with an eye at its end that asks to show or hide the text (a crossed-out eye while masked).
// The box does not switch by itself: the form's notifier owns the flag and calls setMasked.
class PasswordBox final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordBox)

public:
    explicit PasswordBox(const QString &hint, QWidget *parent = nullptr);
    ~PasswordBox() override;

    void setMasked(bool masked);
    [[nodiscard]] QAction *maskAction() const { return _mask; }

signals:
    void maskToggled();

private:
    QAction *_mask;
};

} // namespace hv
