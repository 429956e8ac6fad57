#pragma once

#include <optional>
#include <utility>

#include <QImage>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "support/demo_accounts.h"

namespace hv::test {

// One JSON request to a development server, with the bearer when one is given; the reply's body, or nothing
// when the request failed.
QCoro::Task<std::optional<QByteArray>> send(QByteArray method, QUrl url, QByteArray body, QByteArray bearer = {});

// The real program under Xvfb against the development server on the build settings' ports, with its folders
// in a fresh temporary profile. Runs on the private session bus and keyring of with_keyring.sh. Everything
// started here is ended by this object. Under the sanitizers the program and the server write their reports to
// files in the profile, which stopProgram, stopDevServer and end read.
//
// The program runs in its test mode (ui/common/ui_probe.h): widgets are found by objectName paths ("a/b/c",
// each name inside the shown widget of the name before), clicks land in the middle of the widget, and every
// click and key waits until the program has taken it. Waits poll the program's answers; none sleeps.
class EndToEndRig final
{
public:
    // Start-up, sign-in and a fill take seconds; the limits only guard against a hang.
    static constexpr int kLimitMs = 120000;

    EndToEndRig(QString programPath, QString devServerPath);
    ~EndToEndRig();
    Q_DISABLE_COPY_MOVE(EndToEndRig)

    // Each returns false with the reason in lastError().
    bool startDisplay();
    bool startDevServer(const QStringList &arguments = {});
    // Starts the program and waits until its window shows the first screen and has the focus.
    bool startProgram();
    void killProgram(); // as a power cut would: no chance to clean up
    // Ends the program as a user does (a termination request, which it turns into its window's close) and
    // waits for its end: false when it does not end with exit status 0 or a sanitizer reported anything.
    bool stopProgram();
    [[nodiscard]] bool programRunning() const { return _program.state() == QProcess::Running; }
    [[nodiscard]] const QString &lastError() const { return _lastError; }

    // Types the demo account of that role (the cs user without one) into the login screen; Enter moves on, and
    // on the password it signs in.
    bool signIn(DemoRole role);
    bool signInWithDemoAccount() { return signIn(DemoRole::cs); }
    // An xdotool key name ("Return", "ctrl+a"); waits until the program has taken it.
    bool pressKey(const QString &key);
    // Types the text into the focused widget and waits until the program has taken every key.
    bool typeText(const QString &text);

    // The one shown widget at that path is there (with its area on the screen) or gone; a path that names
    // several shown widgets fails.
    bool waitForShown(const QString &path);
    bool waitForGone(const QString &path);
    [[nodiscard]] bool isShown(const QString &path);
    // Clicks the middle of the one shown widget at that path once it is enabled, or as it is (a disabled
    // widget must ignore the click).
    enum class Press { whenEnabled, evenDisabled };
    bool click(const QString &path, Press press = Press::whenEnabled);
    // Clicks `offset` from the top left of the one shown widget at that path: a row of a list, which is painted
    // and has no widget of its own.
    bool clickInside(const QString &path, QPoint offset);
    // Turns the wheel `notches` notches down (up when negative) with the pointer `offset` from the top left of
    // the one shown widget at that path, and waits until the program has settled.
    bool scrollInside(const QString &path, QPoint offset, int notches);
    // Until no animation runs in the program's windows and they are painted: the screen then shows their
    // final state.
    bool waitUntilSettled();

    bool screenshot(const QString &path);
    // The program window's content as the screen shows it (a root-window screenshot cut to the window);
    // a null image when it cannot be taken.
    [[nodiscard]] QImage grabWindow();
    // Presses the left button at `from` (window coordinates), moves to `to` in a few steps and releases.
    bool dragMouse(QPoint from, QPoint to);
    // Clicks `button` (4 and 5 are the wheel) `times` times with the pointer at `at` (window coordinates).
    bool clickMouse(QPoint at, int button, int times);
    // Moves the pointer to `at` in the window without a button.
    bool moveMouse(QPoint at);
    // The same for the development server.
    bool stopDevServer();
    // Ends the program and the development server as above; false at the first fault of either. A test ends
    // with it, so that the children's ends are checked too.
    bool end();
    // The program's application-support folder (its store, preferences and caches).
    [[nodiscard]] QString applicationSupportFolder() const;

    // The program's preference file, {} when it cannot be read.
    [[nodiscard]] QJsonObject preferences() const;
    [[nodiscard]] QString storeFile() const;
    // "METHOD path?query status" for every request the development server answered so far.
    [[nodiscard]] QStringList loggedRequests();
    [[nodiscard]] bool anyRequestStartsWith(const QString &start);
    // Adds a rule of the development server's fault list ({"path": ..., "action": "stall"}, ...).
    bool addFault(const QJsonObject &rule);
    bool clearFaults();
    // The gateway's answer to GET `pathAndQuery` for the demo account of that role, signed in with the
    // program's client outside the program's session: what the server holds, not what the program shows.
    // Nothing when the sign-in or the request fails.
    [[nodiscard]] std::optional<QByteArray> getAsDemoUser(DemoRole role, const QString &pathAndQuery);

private:
    QProcessEnvironment displayEnvironment() const;
    QProcessEnvironment programEnvironment() const;
    std::optional<QByteArray> xdotool(const QStringList &arguments);
    bool windowIsPrepared();
    // The window's position on the screen, from xdotool.
    std::optional<QPoint> windowOrigin();
    bool fail(const QString &reason);
    bool endChild(QProcess &process, const QString &name);
    // False, with the reports, when a sanitizer of the program or the server wrote anything.
    bool sanitizerReportsAreEmpty();
    QString sanitizerReportFolder() const;
    // The program's answer to one request of its test mode, {} when it gives none.
    std::optional<QJsonObject> ask(const QByteArray &request);
    std::optional<qint64> inputs();
    // Until the program has taken more than `before` clicks and key releases.
    bool waitForInputs(std::optional<qint64> before);
    // Clicks at that point of the screen, inside the widget at `path`, and waits until the program took it.
    bool clickOnScreen(const QString &path, QPoint at);
    // The screen point `offset` from the top left of the one shown widget at that path, once it is shown and
    // that large.
    std::optional<QPoint> pointInside(const QString &path, QPoint offset);
    // The area of the one shown widget at that path, with whether it is enabled.
    std::optional<std::pair<QRect, bool>> locate(const QString &path);
    QString probeName() const;

    QString _programPath;
    QString _devServerPath;
    QTemporaryDir _profile;
    QProcess _xvfb;
    QProcess _devServer;
    QProcess _program;
    QLocalSocket _probe;
    QString _display;
    QString _lastError;
};

} // namespace hv::test
