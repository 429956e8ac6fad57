#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace hv {

class Clock;
class ClockTimer;

// The short notices of the map view: a floating snack bar at the bottom centre of the window, above every
// route, so a notice sent from a detail over the map shows too. Notices queue and show one at a time, each
// for kDisplayTime.
class MapNotification final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapNotification)

public:
    static constexpr std::chrono::milliseconds kDisplayTime{4000};
    static constexpr int kWidth = 272;
    static constexpr int kBottomMargin = 10;

    ~MapNotification() override;

    // Makes the window of `context` show its notices timed on `clock` (which must outlive the window's
    // notices); without it they are timed on the event loop.
    static void install(QWidget *context, Clock &clock);
    // Shows `text` in the window of `context`, white, or red when `isError`, after the notices before it.
    static void showNotification(QWidget *context, const QString &text, bool isError);
    // The window's notice host, or nullptr when it never showed one.
    [[nodiscard]] static MapNotification *of(const QWidget *context);

    // The notice shown now ("" when none) and how many wait behind it.
    [[nodiscard]] QString currentText() const;
    [[nodiscard]] bool currentIsError() const { return _current && _current->isError; }
    [[nodiscard]] qsizetype waiting() const { return _queue.size(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Notice {
        QString text;
        bool isError = false;
    };

    explicit MapNotification(QWidget *window);
    static MapNotification *hostOf(QWidget *context);
    void enqueue(Notice notice);
    void showNext();
    void place();

    Clock *_clock = nullptr;
    QLabel *_label;
    QList<Notice> _queue;
    std::optional<Notice> _current;
    std::unique_ptr<ClockTimer> _timer;
    int _timerGeneration = 0;
};

} // namespace hv
