/*
 * Drives a program, its development server and a virtual X display as child processes, with the
 * folders of the program and the sanitizer reports below one temporary profile. Input goes in
 * through xdotool, and answers come back as lines of JSON over a local socket, so a step can read
 * the input count, act, and wait for the count to grow. startDisplay has to run before
 * startProgram, because the display number it reads goes into the environment of the program,
 * xdotool and the screenshot tool. Steps that fail return false or nothing, mostly leaving their
 * reason in one shared string that the next failure overwrites. Requests to the server's own
 * endpoints bypass the program and show what the server saw or holds.
 */
#include "support/end_to_end_rig.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>

#include "common/util/build_settings.h"
#include "dev_server.h"
#include "support/await_task.h"
#include "support/demo_accounts.h"
#include "support/process_runner.h"

using namespace Qt::StringLiterals;

namespace hv::test {

namespace {

// The end of a child that a failed test leaves behind: asked first, killed when it does not end.
void stop(QProcess &process)
{
    // A child that was never started is in this state too, so the destructor can pass its children
    // here however far a test got.
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The sanitizers of the program and the development server write their reports to files named after the
// program, in the profile's folder of reports, where the rig reads them.
void reportSanitizersTo(QProcessEnvironment &environment, const QString &filePrefix)
{
    // Options that are already set stay in force, because the log path is appended after a colon:
    // "a=1" becomes "a=1:log_path=<prefix>", and an unset variable gets the path alone. The
    // sanitizers add the process ID to the prefix, so a restarted program writes a new file beside
    // the old one.
    for (const QString &name : {u"ASAN_OPTIONS"_s, u"UBSAN_OPTIONS"_s, u"LSAN_OPTIONS"_s}) {
        const QString options = environment.value(name);
        environment.insert(name, (options.isEmpty() ? QString() : options + u':') + u"log_path="_s + filePrefix);
    }
}

QUrl devUrl(const QString &path)
{
    // Origin and path are joined as plain text, so the path brings its own leading slash and may
    // carry a query.
    return QUrl(dev::DevServer::configuredGatewayOrigin().toString() + path);
}

} // namespace

// The parameters are taken by value because the coroutine suspends: its frame then owns them, and
// a caller's temporaries may be gone by the time the reply arrives.
QCoro::Task<std::optional<QByteArray>> send(QByteArray method, QUrl url, QByteArray body, QByteArray bearer)
{
    // Declared before the reply, so it is destroyed after it; a manager that went first would
    // delete the reply as its child and leave the unique_ptr dangling.
    QNetworkAccessManager manager;
    // A proxy configured on the machine must not come between the test and the local server.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearer.isEmpty()) {
        request.setRawHeader(QByteArrayLiteral("authorization"), "Bearer " + bearer);
    }
    const std::unique_ptr<QNetworkReply> reply(co_await manager.sendCustomRequest(request, method, body));
    // Qt reports HTTP statuses of 400 and above as errors too, so a refusal gives nothing and its
    // body is dropped. A successful reply without a body still gives an engaged, empty value,
    // which addFault and clearFaults count as success.
    if (reply->error() != QNetworkReply::NoError) {
        co_return std::nullopt;
    }
    co_return reply->readAll();
}

EndToEndRig::EndToEndRig(QString programPath, QString devServerPath)
    : _programPath(std::move(programPath)), _devServerPath(std::move(devServerPath))
{
    for (QProcess *process : {&_xvfb, &_devServer, &_program}) {
        endsWithThisProcess(*process);
    }
}

EndToEndRig::~EndToEndRig()
{
    // The program goes first and the display last, so that it still has its server and its screen
    // while it shuts down. The profile is a member and is removed after this body, when the
    // children no longer write to it.
    stop(_program);
    stop(_devServer);
    stop(_xvfb);
}

bool EndToEndRig::endChild(QProcess &process, const QString &name)
{
    // A child that is not running, for instance after killProgram, is judged by the sanitizer
    // reports alone; its exit status is not looked at.
    if (process.state() == QProcess::NotRunning) {
        return sanitizerReportsAreEmpty();
    }
    // As a user's close: the program turns the request into a normal end, destructors and leak check included.
    process.terminate();
    if (!process.waitForFinished(kLimitMs)) {
        stop(process);
        return fail(name + u" did not end on its termination request"_s);
    }
    // Looked at before the exit status, because a sanitizer finding usually changes that status as
    // well, and the report tells more than the number.
    if (!sanitizerReportsAreEmpty()) {
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return fail(name + u" ended with "_s +
                    (process.exitStatus() == QProcess::NormalExit ? u"exit status %1"_s.arg(process.exitCode())
                                                                  : u"a crash"_s));
    }
    return true;
}

bool EndToEndRig::sanitizerReportsAreEmpty()
{
    // Both children write to the same folder, so a report of the server also fails stopProgram,
    // and the other way round. A folder that does not exist lists no files and counts as no
    // reports.
    QString reports;
    const QDir folder(sanitizerReportFolder());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened gets a non-empty text, so it counts as a report instead of
        // passing unnoticed.
        const QByteArray report = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
        if (!report.trimmed().isEmpty()) {
            reports += name + u":\n"_s + QString::fromUtf8(report) + u'\n';
        }
    }
    return reports.isEmpty() ? true : fail(u"sanitizer reports:\n"_s + reports);
}

QString EndToEndRig::sanitizerReportFolder() const
{
    return _profile.filePath(u"sanitizer_reports"_s);
}

bool EndToEndRig::end()
{
    // Both are ended whatever the first one's end says; the first fault is the one reported.
    const bool programEnded = stopProgram();
    // Saved because stopDevServer may put its own reason into _lastError. If the program crashed
    // and the server then ended with status 1, the crash is put back below.
    const QString programFault = _lastError;
    const bool serverEnded = stopDevServer();
    if (!programEnded) {
        _lastError = programFault;
    }
    return programEnded && serverEnded;
}

// The constant false lets callers write "return fail(...)". A later success does not clear the
// reason, so lastError() means something only after a step has failed.
bool EndToEndRig::fail(const QString &reason)
{
    _lastError = reason;
    return false;
}

bool EndToEndRig::startDisplay()
{
    if (!_profile.isValid()) {
        return fail(u"no temporary profile"_s);
    }
    // Xvfb picks a free display and writes its number to standard output.
    _xvfb.start(u"Xvfb"_s,
                {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s, u"-nolisten"_s, u"tcp"_s});
    if (!_xvfb.waitForStarted()) {
        return fail(u"Xvfb is missing (tools/setup installs it)"_s);
    }
    // qWaitFor runs the event loop between its checks, which is what lets the process object
    // receive the output.
    if (!QTest::qWaitFor([this] { return _xvfb.canReadLine(); }, kLimitMs)) {
        return fail(u"Xvfb named no display"_s);
    }
    // The line "99" with its newline becomes ":99", the form that DISPLAY takes.
    _display = u':' + QString::fromLatin1(_xvfb.readLine()).trimmed();
    return true;
}

bool EndToEndRig::startDevServer(const QStringList &arguments)
{
    // Created here and in programEnvironment, so either child may be started first; mkpath also
    // succeeds when the folder exists.
    QDir().mkpath(sanitizerReportFolder());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    reportSanitizersTo(environment, QDir(sanitizerReportFolder()).filePath(u"devserver"_s));
    _devServer.setProcessEnvironment(environment);
    _devServer.start(_devServerPath, arguments);
    if (!_devServer.waitForStarted()) {
        return fail(u"the devserver does not start"_s);
    }
    const bool settled = QTest::qWaitFor(
        [this] {
            // peek leaves the output in the buffer, so each check counts again from its beginning;
            // both lines must lie within the first 4096 bytes. A server that has ended stops the
            // wait too, so a port in use does not cost the whole limit.
            return QString::fromUtf8(_devServer.peek(4096)).count(u"devserver: listening"_s) == 2 ||
                   _devServer.state() == QProcess::NotRunning;
        },
        kLimitMs);
    // The wait also succeeds for a server that ended, so the state is needed to tell the two
    // outcomes apart.
    if (!settled || _devServer.state() != QProcess::Running) {
        return fail(u"the devserver did not start (is tools/run using its ports?): "_s +
                    QString::fromUtf8(_devServer.readAllStandardError()));
    }
    return true;
}

QProcessEnvironment EndToEndRig::displayEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, _display);
    // Keeps Qt on X11 even when the tests are run from a Wayland session; xdotool and the
    // screenshot would not reach a window elsewhere.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    return environment;
}

// The program's own folders, all below the temporary profile; the bus and the keyring stay the wrapper's.
QProcessEnvironment EndToEndRig::programEnvironment() const
{
    QProcessEnvironment environment = displayEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // The folder is the variable's name in lower case, so XDG_DATA_HOME becomes
        // "xdg_data_home" in the profile. applicationSupportFolder, preferences and storeFile
        // spell that name out and must change with it.
        const QString folder = _profile.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(name), folder);
    }
    // The program gets the same socket path that ask connects to.
    environment.insert(u"HV_UI_PROBE"_s, probeName());
    QDir().mkpath(sanitizerReportFolder());
    reportSanitizersTo(environment, QDir(sanitizerReportFolder()).filePath(u"hovanta"_s));
    return environment;
}

// Blocks until the tool ends. A failure is written as a warning but not to _lastError, so the
// caller adds the reason that fits its step.
std::optional<QByteArray> EndToEndRig::xdotool(const QStringList &arguments)
{
    ProcessOptions options;
    options.environment = displayEnvironment();
    options.timeoutMs = kLimitMs;
    const ProcessResult result = runProcess(u"xdotool"_s, arguments, options);
    if (!result.finished || result.exitCode != 0) {
        qWarning().noquote() << "xdotool" << arguments.join(u' ') << "failed:" << result.standardError;
        return std::nullopt;
    }
    return result.standardOutput;
}

// The window has its final size once the root view with the first screen sits in it.
bool EndToEndRig::windowIsPrepared()
{
    // A failed search becomes an empty text and thus false, so startProgram keeps polling while
    // there is no window. The size is the one that grabWindow cuts out.
    return xdotool({u"search"_s, u"--name"_s, u"KIVO Nure"_s, u"getwindowgeometry"_s})
        .value_or(QByteArray())
        .contains("Geometry: 1920x1038");
}

bool EndToEndRig::startProgram()
{
    // Drops a connection to an earlier run, so that the first request to the new program connects
    // afresh.
    _probe.abort();
    // A killed program leaves its socket behind; the program never removes a file it did not make.
    QFile::remove(probeName());
    _program.setProcessEnvironment(programEnvironment());
    // The program's error output goes straight to that of the test, where its messages can be read
    // beside the test's own.
    _program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _program.start(_programPath, {});
    // With --sync the search itself waits for a matching window, bounded by the time limit that
    // xdotool is run with.
    if (!_program.waitForStarted() || !xdotool({u"search"_s, u"--sync"_s, u"--name"_s, u"KIVO Nure"_s})) {
        return fail(u"the program shows no window"_s);
    }
    if (!QTest::qWaitFor([this] { return windowIsPrepared(); }, kLimitMs)) {
        return fail(u"the window never reached its size"_s);
    }
    // The rig starts no window manager that would hand out the focus. pressKey and typeText name
    // no window, so their keys go to whichever one has it.
    if (!xdotool({u"search"_s, u"--sync"_s, u"--name"_s, u"KIVO Nure"_s, u"windowfocus"_s, u"--sync"_s})) {
        return fail(u"the window takes no focus"_s);
    }
    return true;
}

void EndToEndRig::killProgram()
{
    if (_program.state() != QProcess::NotRunning) {
        _program.kill();
        _program.waitForFinished(10000);
    }
}

bool EndToEndRig::stopProgram()
{
    return endChild(_program, u"the program"_s);
}

bool EndToEndRig::signIn(DemoRole role)
{
    const dev::DemoUser account = demoUser(role);
    // The order is that of the form's fields, as Return moves from one to the next. True means
    // that the last Return was taken, not that the sign-in has succeeded; a test waits for the
    // next screen itself.
    for (const QString &text : {account.companyId, account.userId, account.password}) {
        // The form offers the IDs of the last sign-in: the typed text replaces whatever a field holds.
        if (!pressKey(u"ctrl+a"_s) || !typeText(text) || !pressKey(u"Return"_s)) {
            return fail(u"typing into the login screen failed: "_s + _lastError);
        }
    }
    return true;
}

bool EndToEndRig::pressKey(const QString &key)
{
    // Read before the key is sent; read afterwards, it could already include the key, and the wait
    // would then look for an input that does not come.
    const std::optional<qint64> before = inputs();
    return xdotool({u"key"_s, key}).has_value() ? waitForInputs(before) : fail(u"xdotool failed on "_s + key);
}

bool EndToEndRig::typeText(const QString &text)
{
    const std::optional<qint64> before = inputs();
    if (!xdotool({u"type"_s, u"--delay"_s, u"20"_s, text})) {
        return fail(u"xdotool could not type"_s);
    }
    // One release for each character at least; the keys arrive in order, so the last one means all.
    return !before || text.isEmpty() || waitForInputs(*before + text.size() - 1);
}

QString EndToEndRig::probeName() const
{
    return _profile.filePath(u"ui_probe"_s);
}

std::optional<QJsonObject> EndToEndRig::ask(const QByteArray &request)
{
    if (_program.state() != QProcess::Running) {
        return std::nullopt;
    }
    if (_probe.state() != QLocalSocket::ConnectedState) {
        // Clears whatever state the last attempt left, such as a connection half made or closed by
        // the program.
        _probe.abort();
        _probe.connectToServer(probeName());
        if (!_probe.waitForConnected(1000)) {
            return std::nullopt;
        }
    }
    _probe.write(request + '\n');
    // One read may bring part of a line, so the loop goes on until the newline is there. The 10
    // seconds hold for each wait, not for the whole answer.
    while (!_probe.canReadLine()) {
        if (!_probe.waitForReadyRead(10000)) {
            // The connection is given up with the request; kept open, it could deliver this answer
            // late, as if it belonged to the next request.
            _probe.abort();
            return std::nullopt;
        }
    }
    const QJsonDocument answer = QJsonDocument::fromJson(_probe.readLine());
    return answer.isObject() ? std::optional(answer.object()) : std::nullopt;
}

std::optional<qint64> EndToEndRig::inputs()
{
    const std::optional<QJsonObject> answer = ask(QByteArrayLiteral("inputs"));
    return answer ? std::optional(answer->value(u"inputs"_s).toInteger()) : std::nullopt;
}

bool EndToEndRig::waitForInputs(std::optional<qint64> before)
{
    if (!before) {
        // The program was not answering yet (still starting, or gone): the input cannot be followed.
        return true;
    }
    // A poll without an answer counts as -1, below any real count, so a busy program is asked
    // again until the limit.
    const bool taken = QTest::qWaitFor([&] { return inputs().value_or(-1) > *before; }, kLimitMs);
    return taken ? true : fail(u"the program did not take the input"_s);
}

std::optional<std::pair<QRect, bool>> EndToEndRig::locate(const QString &path)
{
    const std::optional<QJsonObject> answer = ask("locate " + path.toUtf8());
    // No match, several matches and no answer all give nothing here. Callers that must tell them
    // apart use ask directly.
    if (!answer || answer->value(u"matches"_s).toInt() != 1) {
        return std::nullopt;
    }
    const QRect area(answer->value(u"x"_s).toInt(), answer->value(u"y"_s).toInt(), answer->value(u"width"_s).toInt(),
                     answer->value(u"height"_s).toInt());
    return std::pair(area, answer->value(u"enabled"_s).toBool());
}

bool EndToEndRig::isShown(const QString &path)
{
    const std::optional<std::pair<QRect, bool>> found = locate(path);
    // A widget can be found while its area still has no width or height; that does not count as
    // shown.
    return found && !found->first.isEmpty();
}

bool EndToEndRig::waitForShown(const QString &path)
{
    if (QTest::qWaitFor([&] { return isShown(path); }, kLimitMs)) {
        return true;
    }
    // Asked once more for the message, since isShown keeps no more than a yes or no; the raw
    // answer shows how many widgets matched.
    const std::optional<QJsonObject> answer = ask("locate " + path.toUtf8());
    return fail(path + u" is not shown once: "_s +
                QString::fromUtf8(answer ? QJsonDocument(*answer).toJson(QJsonDocument::Compact) : "no answer"));
}

bool EndToEndRig::waitForGone(const QString &path)
{
    const bool gone = QTest::qWaitFor(
        [&] {
            // Uses ask because locate also gives nothing for several matches or a silent program.
            // An answer with zero matches is required, so a crashed program does not pass for a
            // widget that has gone.
            const std::optional<QJsonObject> answer = ask("locate " + path.toUtf8());
            return answer && answer->value(u"matches"_s).toInt() == 0;
        },
        kLimitMs);
    return gone ? true : fail(path + u" stays"_s);
}

bool EndToEndRig::click(const QString &path, Press press)
{
    // Lives outside the lambda, so the last poll decides both where to click and which reason is
    // reported.
    std::optional<std::pair<QRect, bool>> found;
    const bool ready = QTest::qWaitFor(
        [&] {
            found = locate(path);
            return found && (found->second || press == Press::evenDisabled) && !found->first.isEmpty();
        },
        kLimitMs);
    if (!ready) {
        return fail(path + (found ? u" stays disabled"_s : u" is not shown once"_s));
    }
    return clickOnScreen(path, found->first.center());
}

bool EndToEndRig::clickOnScreen(const QString &path, QPoint at)
{
    // As in pressKey, the count comes first. Move and click go in one xdotool call, so the pointer
    // is in place when the button goes down.
    const std::optional<qint64> before = inputs();
    if (!xdotool({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s})) {
        return fail(u"the click on "_s + path + u" failed"_s);
    }
    return waitForInputs(before);
}

std::optional<QPoint> EndToEndRig::pointInside(const QString &path, QPoint offset)
{
    std::optional<std::pair<QRect, bool>> found;
    if (!QTest::qWaitFor(
            [&] { return (found = locate(path)) && found->first.contains(found->first.topLeft() + offset); },
            kLimitMs)) {
        fail(path + u" is not shown once, or is smaller"_s);
        return std::nullopt;
    }
    return found->first.topLeft() + offset;
}

bool EndToEndRig::clickInside(const QString &path, QPoint offset)
{
    const std::optional<QPoint> at = pointInside(path, offset);
    // pointInside has already recorded its reason when it gives no point.
    return at && clickOnScreen(path, *at);
}

bool EndToEndRig::scrollInside(const QString &path, QPoint offset, int notches)
{
    const std::optional<QPoint> at = pointInside(path, offset);
    if (!at) {
        return false;
    }
    const bool done =
        xdotool({u"mousemove"_s, QString::number(at->x()), QString::number(at->y()), u"click"_s, u"--repeat"_s,
                 QString::number(std::abs(notches)), u"--delay"_s, u"50"_s, notches < 0 ? u"4"_s : u"5"_s})
            .has_value();
    // Waits for a settled picture instead of an input count, since content may go on moving after
    // the last notch.
    return done ? waitUntilSettled() : fail(u"the wheel on "_s + path + u" failed"_s);
}

bool EndToEndRig::waitUntilSettled()
{
    const bool settled = QTest::qWaitFor(
        [this] {
            // Every poll sends a new request, and one without an answer counts as not settled.
            const std::optional<QJsonObject> answer = ask(QByteArrayLiteral("settle"));
            return answer && answer->value(u"settled"_s).toBool();
        },
        kLimitMs);
    return settled ? true : fail(u"the program never settled"_s);
}

bool EndToEndRig::screenshot(const QString &path)
{
    ProcessOptions options;
    options.environment = displayEnvironment();
    // Takes the whole display, not the program's window; grabWindow cuts the window out of it.
    const ProcessResult shot = runProcess(u"import"_s, {u"-window"_s, u"root"_s, path}, options);
    return shot.finished && shot.exitCode == 0 ? true : fail(QString::fromUtf8(shot.standardError));
}

std::optional<QPoint> EndToEndRig::windowOrigin()
{
    const QByteArray geometry =
        xdotool({u"search"_s, u"--name"_s, u"KIVO Nure"_s, u"getwindowgeometry"_s}).value_or(QByteArray());
    // "  Position: 0,0 (screen: 0)"
    const qsizetype at = geometry.indexOf("Position: ");
    if (at < 0) {
        return std::nullopt;
    }
    // In the sample line "Position: " starts at 2 and is 10 characters long, so the value starts
    // at 12. The next space is at 15, and 15 - 2 - 10 = 3 characters give "0,0".
    const QByteArray position = geometry.mid(at + 10, geometry.indexOf(' ', at + 10) - at - 10);
    const QList<QByteArray> parts = position.split(',');
    bool xOk = false;
    bool yOk = false;
    // A missing part reads as an empty text, whose conversion fails, so a malformed position gives
    // nothing instead of a point at zero.
    const QPoint origin(parts.value(0).toInt(&xOk), parts.value(1).toInt(&yOk));
    return xOk && yOk ? std::optional(origin) : std::nullopt;
}

QImage EndToEndRig::grabWindow()
{
    const std::optional<QPoint> origin = windowOrigin();
    const QString path = _profile.filePath(u"grab.png"_s);
    if (!origin || !screenshot(path)) {
        return {};
    }
    // An image file that cannot be loaded gives a null image, and its copy is null as well.
    return QImage(path).copy(QRect(*origin, QSize(1920, 1038)));
}

bool EndToEndRig::dragMouse(QPoint from, QPoint to)
{
    const std::optional<QPoint> origin = windowOrigin();
    if (!origin) {
        return fail(u"the window has no position"_s);
    }
    const auto coordinates = [&origin](QPoint point) {
        return QStringList{QString::number(origin->x() + point.x()), QString::number(origin->y() + point.y())};
    };
    // The whole drag is one xdotool command, so the button is pressed, moved and released without
    // a new process in between.
    QStringList arguments = QStringList{u"mousemove"_s} + coordinates(from) + QStringList{u"mousedown"_s, u"1"_s};
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
        // From x 100 to x 200 the pointer visits 125, 150, 175 and 200. Multiplying before
        // dividing makes the last step land exactly on `to`, and the stops between show the
        // program a movement rather than a jump.
        arguments << u"mousemove"_s << coordinates(from + (to - from) * step / kSteps);
    }
    arguments << u"mouseup"_s << u"1"_s;
    return xdotool(arguments).has_value() ? true : fail(u"the drag failed"_s);
}

bool EndToEndRig::clickMouse(QPoint at, int button, int times)
{
    const std::optional<QPoint> origin = windowOrigin();
    if (!origin) {
        return fail(u"the window has no position"_s);
    }
    const QPoint point = *origin + at;
    // Returns when xdotool is done, without waiting for the program as clickOnScreen does; a test
    // that looks at the result has to wait for it.
    const bool done = xdotool({u"mousemove"_s, QString::number(point.x()), QString::number(point.y()), u"click"_s,
                               u"--repeat"_s, QString::number(times), u"--delay"_s, u"150"_s, QString::number(button)})
                          .has_value();
    return done ? true : fail(u"the click failed"_s);
}

bool EndToEndRig::moveMouse(QPoint at)
{
    const std::optional<QPoint> origin = windowOrigin();
    if (!origin) {
        return fail(u"the window has no position"_s);
    }
    const QPoint point = *origin + at;
    const bool done = xdotool({u"mousemove"_s, QString::number(point.x()), QString::number(point.y())}).has_value();
    return done ? true : fail(u"the move failed"_s);
}

bool EndToEndRig::stopDevServer()
{
    return endChild(_devServer, u"the development server"_s);
}

QString EndToEndRig::applicationSupportFolder() const
{
    return _profile.filePath(u"xdg_data_home/hovanta"_s);
}

QJsonObject EndToEndRig::preferences() const
{
    // Read from disk on each call, so it shows what the program has written so far. A file that is
    // not a JSON object gives an empty one, just like a missing file.
    QFile file(_profile.filePath(u"xdg_data_home/hovanta/preferences.json"_s));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString EndToEndRig::storeFile() const
{
    return _profile.filePath(u"xdg_data_home/hovanta/default.sqlite"_s);
}

QStringList EndToEndRig::loggedRequests()
{
    // A failed request ends as an empty list, which looks the same as a server that has answered
    // nothing yet.
    const std::optional<QByteArray> body =
        awaitTask(send(QByteArrayLiteral("GET"), devUrl(u"/_dev/requests"_s), QByteArray()));
    QStringList requests;
    for (const QJsonValue &entry : QJsonDocument::fromJson(body.value_or(QByteArray())).array()) {
        const QJsonObject request = entry.toObject();
        const QString query = request.value(u"query"_s).toString();
        // Gives lines such as "GET /a/b?x=1 200"; without a query the question mark is left out as
        // well.
        requests << request.value(u"method"_s).toString() + u' ' + request.value(u"path"_s).toString() +
                        (query.isEmpty() ? QString() : u'?' + query) + u' ' +
                        QString::number(request.value(u"status"_s).toInt());
    }
    return requests;
}

bool EndToEndRig::anyRequestStartsWith(const QString &start)
{
    const QStringList requests = loggedRequests();
    // A plain prefix test: "GET /a" also matches "GET /ab", so a caller that means one path adds
    // what follows it, a space or a question mark.
    return std::any_of(requests.cbegin(), requests.cend(),
                       [&start](const QString &request) { return request.startsWith(start); });
}

bool EndToEndRig::addFault(const QJsonObject &rule)
{
    const QByteArray body = QJsonDocument(rule).toJson(QJsonDocument::Compact);
    return awaitTask(send(QByteArrayLiteral("POST"), devUrl(u"/_dev/faults"_s), body)).has_value();
}

bool EndToEndRig::clearFaults()
{
    return awaitTask(send(QByteArrayLiteral("DELETE"), devUrl(u"/_dev/faults"_s), QByteArray())).has_value();
}

std::optional<QByteArray> EndToEndRig::getAsDemoUser(DemoRole role, const QString &pathAndQuery)
{
    const dev::DemoUser account = demoUser(role);
    QByteArrayList form;
    for (const auto &[name, value] :
         {std::pair(u"grant_type"_s, u"password"_s), std::pair(u"client_id"_s, dev::DevServer::oauthClientId()),
          std::pair(u"client_secret"_s, BuildSettings::oauthClientSecret()),
          std::pair(u"company_id"_s, account.companyId), std::pair(u"username"_s, account.userId),
          std::pair(u"password"_s, account.password)}) {
        // Values are percent-encoded so that they cannot break up the form: "a&b" is sent as
        // "a%26b". The names are plain ASCII and go as they are.
        form << name.toLatin1() + '=' + QUrl::toPercentEncoding(value);
    }
    const std::optional<QByteArray> granted = awaitTask(send(
        QByteArrayLiteral("POST"),
        QUrl(dev::DevServer::configuredAuthServerOrigin().toString() + u"/connect/token/short"_s), form.join('&')));
    // A failed request, a body that is not JSON and an answer without a token all fall through the
    // defaults to an empty text, so the single check below covers them.
    const QByteArray token =
        QJsonDocument::fromJson(granted.value_or(QByteArray())).object().value(u"access_token"_s).toString().toLatin1();
    if (token.isEmpty()) {
        return std::nullopt;
    }
    // Each call signs in anew and keeps no token, so calls for different roles do not affect each
    // other here.
    return awaitTask(send(QByteArrayLiteral("GET"), devUrl(pathAndQuery), QByteArray(), token));
}

} // namespace hv::test
