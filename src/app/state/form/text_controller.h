#pragma once

#include <QObject>
#include <QString>

namespace hv {

// The text of one input box, owned by a form's notifier and borrowed by the widget that shows it (see
// LineEditBinder). textChanged is emitted synchronously for every change of the text, whoever makes it, and
// never when the text stays the same. A listener that sets the text again re-enters the listeners before
// setText returns; they read text() rather than keep a copy, so the last change wins everywhere.
class TextController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextController)

public:
    explicit TextController(QObject *parent = nullptr);
    ~TextController() override;

    [[nodiscard]] const QString &text() const { return _text; }
    void setText(const QString &text);
    void clear() { setText(QString()); }

signals:
    void textChanged();

private:
    QString _text;
};

} // namespace hv
