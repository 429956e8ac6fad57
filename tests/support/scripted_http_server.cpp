#include "scripted_http_server.h"

#include <algorithm>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace hv::test {

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent), _core([this](const HttpRequestRecord &) { return _default; }),
      _default(ReplyScript::json(200, "{}"))
{
    // The script is chosen from the head, so a script can stop reading the body or close at once.
    _core.setHeadHandler([this](const HttpRequestRecord &) -> std::optional<ReplyScript> {
        if (_scripts.empty()) {
            return _default;
        }
        ReplyScript next = std::move(_scripts.front());
        _scripts.pop_front();
        return next;
    });
    connect(&_core, &dev::HttpServerCore::requestReceived, this,
            [this](const HttpRequestRecord &request) { _requests.append(request); });
    _core.listen(0);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

QString ScriptedHttpServer::origin() const
{
    return u"http://127.0.0.1:%1"_s.arg(port());
}

QUrl ScriptedHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(origin() + pathAndQuery);
}

int ScriptedHttpServer::openConnectionCount() const
{
    // Each open connection is a child of the core beside its listener, deleted once its socket has closed.
    const QObjectList children = _core.children();
    return static_cast<int>(std::count_if(children.cbegin(), children.cend(),
                                          [](QObject *child) { return !qobject_cast<QTcpServer *>(child); }));
}

ScriptedHttpServer &ScriptedHttpServer::enqueue(ReplyScript script)
{
    _scripts.push_back(std::move(script));
    return *this;
}

BlackholeListener::BlackholeListener() : _server(new QTcpServer)
{
    _server->setListenBacklogSize(0);
    _server->listen(QHostAddress::LocalHost, 0);
    _server->pauseAccepting();
    for (int i = 0; i < 2; ++i) {
        auto *filler = new QTcpSocket;
        filler->connectToHost(QHostAddress::LocalHost, _server->serverPort());
        _fillers.append(filler);
    }
    // Let the kernel queue the fillers before anyone else tries.
    QTest::qWait(50);
}

BlackholeListener::~BlackholeListener()
{
    qDeleteAll(_fillers);
    delete _server;
}

quint16 BlackholeListener::port() const
{
    return _server->serverPort();
}

} // namespace hv::test
