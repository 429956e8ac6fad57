#pragma once

#include <optional>

#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace hv::test {

// One JSON request to a development server, with the bearer when one is given; the reply's body, or nothing
// when the request failed.
QCoro::Task<std::optional<QByteArray>> send(QByteArray method, QUrl url, QByteArray body, QByteArray bearer = {});

// The real program under Xvfb against the development server on the build settings' ports, with its folders
// in a fresh temporary profile. Runs on the private session bus and keyring of with_keyring.sh. Everything
// started here is ended by this object.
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
    void stopProgram();
    [[nodiscard]] bool programRunning() const { return _program.state() == QProcess::Running; }
    [[nodiscard]] const QString &lastError() const { return _lastError; }

    // Types the demo account into the login screen; Enter moves on, and on the password it signs in.
    bool signInWithDemoAccount();
    bool pressKey(const QString &key);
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
    void stopDevServer();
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

private:
    QProcessEnvironment displayEnvironment() const;
    QProcessEnvironment programEnvironment() const;
    std::optional<QByteArray> xdotool(const QStringList &arguments);
    bool windowIsPrepared();
    // The window's position on the screen, from xdotool.
    std::optional<QPoint> windowOrigin();
    bool fail(const QString &reason);

    QString _programPath;
    QString _devServerPath;
    QTemporaryDir _profile;
    QProcess _xvfb;
    QProcess _devServer;
    QProcess _program;
    QString _display;
    QString _lastError;
};

} // namespace hv::test
