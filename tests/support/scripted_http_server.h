#pragma once

#include <deque>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "http_server_core.h"

class QTcpServer;
class QTcpSocket;

namespace hv::test {

using dev::FormPart;
using dev::HttpRequestRecord;
using dev::ReplyScript;

// An HTTP server on 127.0.0.1 and a free port that answers each request with the next queued script
// (the default one when none is queued) and records what it received.
class ScriptedHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptedHttpServer)

public:
    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    [[nodiscard]] bool isListening() const { return _core.port() != 0; }
    [[nodiscard]] quint16 port() const { return _core.port(); }
    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString origin() const;
    [[nodiscard]] QUrl url(const QString &pathAndQuery) const;

    ScriptedHttpServer &enqueue(ReplyScript script);
    void setDefault(ReplyScript script) { _default = std::move(script); }

    // Whole requests, in the order they arrived. A request whose body is never read is not listed, unless it was
    // answered by its head (answerBeforeBody): it is listed then, without a body.
    [[nodiscard]] const QList<HttpRequestRecord> &requests() const { return _requests; }
    [[nodiscard]] int connectionCount() const { return _core.connectionCount(); }
    // The connections open now: one a client aborts closes.
    [[nodiscard]] int openConnectionCount() const;

private:
    dev::HttpServerCore _core;
    std::deque<ReplyScript> _scripts;
    ReplyScript _default;
    QList<HttpRequestRecord> _requests;
};

// A port on 127.0.0.1 whose connects never complete: its listener never accepts, and two idle
// connections fill its queue, so the kernel drops every further SYN.
class BlackholeListener final
{
public:
    BlackholeListener();
    ~BlackholeListener();
    Q_DISABLE_COPY_MOVE(BlackholeListener)

    [[nodiscard]] quint16 port() const;

private:
    QTcpServer *_server;
    QList<QTcpSocket *> _fillers;
};

} // namespace hv::test
