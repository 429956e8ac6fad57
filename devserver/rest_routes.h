#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "demo_data.h"
#include "http_server_core.h"

namespace hv::dev {

// The REST endpoints of the gateway over the demo data: accounts, links, attributes, bases and groups,
// rendezvous points, cautions, flight memos, fire headquarters and the address hierarchy. Every create, change and
// delete moves the collection's change time on.
class RestRoutes final
{
public:
    RestRoutes(int rendezvousPointCount, quint32 seed, QString fileOrigin);
    ~RestRoutes();
    Q_DISABLE_COPY_MOVE(RestRoutes)

    // The answer to an authorised gateway request, or none when no endpoint here has its path.
    std::optional<ReplyScript> route(const HttpRequestRecord &request);

    DemoData &data();
    // The address-block archive behind the sync URL, made on first use from the demo blocks.
    const QByteArray &blockArchive();

private:
    std::optional<ReplyScript> accounts(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> links(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> attributes(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> locations(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> locationGroups(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> rendezvousPoints(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> cautions(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> flightMemos(const HttpRequestRecord &request, const QByteArray &path);
    std::optional<ReplyScript> addresses(const HttpRequestRecord &request, const QByteArray &path);

    int _rendezvousPointCount;
    quint32 _seed;
    QString _fileOrigin;
    QByteArray _blockArchive;
    std::unique_ptr<DemoData> _data; // made on first use: large point counts take a while
};

} // namespace hv::dev
