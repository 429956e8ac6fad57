#pragma once

#include <QByteArray>
#include <QObject>

class QLocalServer;
class QLocalSocket;

namespace hv {

// The test mode of the program: the out-of-process tests drive the real program by widget names instead of
// screen positions, and wait for it instead of sleeping. It starts only when the environment variable
// HV_UI_PROBE names a local socket (only the tests set it); without it nothing listens and nothing is counted.
//
// It answers one line for each request line on that socket, as compact JSON, and every answer carries
// `inputs`, the number of mouse-button and key releases the program's windows have taken so far:
//   locate a/b/c   the shown widget named c inside a shown widget named b inside one named a: `matches` (how
//                  many such widgets are shown; a rectangle only for exactly one), `x`, `y`, `width`, `height`
//                  (the part of it on the screen, in screen coordinates) and `enabled`; when no widget has
//                  the last name, a painted part of that name (a list's row button, see NamedParts) answers
//   settle         `settled`: no animation runs in a shown window; once settled, the windows are painted
//                  before the answer, so the screen shows their final state
//   inputs         only `inputs`
// It never answers with a widget's text or value, so nothing the user typed leaves the program through it.
class UiProbe final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UiProbe)

public:
    // Starts listening when the environment asks for it; otherwise does nothing.
    static void startIfAsked();

    // The answer to one request line (without its line end); public for the tests of the protocol.
    [[nodiscard]] QByteArray answer(const QByteArray &request) const;

    explicit UiProbe(QObject *parent = nullptr);
    ~UiProbe() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool listen(const QString &name);
    void serve(QLocalSocket *socket);

    QLocalServer *_server = nullptr;
    qint64 _inputs = 0;
};

} // namespace hv
