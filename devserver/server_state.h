#pragma once

#include <memory>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>

#include "demo_data.h"
#include "http_server_core.h"
#include "tile_service.h"

namespace hv::dev {

// How the server was started, as the endpoints need it.
struct ServerSettings {
    int rendezvousPointCount = 100;
    quint32 seed = 1;
    QString appVersion{};         // what the version check reports
    QString gatewayOrigin{};      // where the generated URLs point
    qint64 blockRows = 0;         // generated rows the block archive holds besides the demo blocks
    int rendezvousPointFiles = 3; // at most this many attachments to a generated rendezvous point
    qint64 block1DiffRows = 0;    // generated changed blocks the block change list serves (GeneratedBlockChanges)
    int memoHistory = 3;          // past flight memos of the demo base, one a day before today
    TileStyle tileStyle = TileStyle::pattern;
    std::shared_ptr<const LandTileRenderer> land{}; // for TileStyle::land
    qint64 bulkUploadLimit = 1024LL * 1024 * 1024;  // the largest bulk-registration archive taken, in bytes
};

// What the endpoints of both listeners share: the settings, the demo data, the address-block archive, the
// tiles and the tokens the authorization server has issued.
class ServerState final
{
public:
    ServerState();
    ~ServerState();
    Q_DISABLE_COPY_MOVE(ServerState)

    // Before the first request; the demo data is made from these settings on first use.
    void configure(ServerSettings settings);
    [[nodiscard]] const ServerSettings &settings() const { return _settings; }

    DemoData &data();
    // The address-block archive behind the sync URL, made from the stored blocks and the generated rows on
    // first use, and again after the stored blocks have changed.
    const QByteArray &blockArchive();

    // The tile proxy's tiles, in the configured style.
    TileService &tiles();

    // A fresh random token for userId, remembered so that the gateway accepts it. A token without a user
    // (tests issue them) stands for any user.
    QByteArray issueToken(const QString &userId = {});
    [[nodiscard]] bool knowsToken(const QByteArray &token) const { return _tokens.contains(token); }
    // Whether the request's bearer token may act as userId.
    [[nodiscard]] bool tokenActsAs(const HttpRequestRecord &request, const QString &userId) const;

private:
    ServerSettings _settings;
    std::unique_ptr<DemoData> _data; // made on first use: large point counts take a while
    QByteArray _blockArchive;
    QDateTime _blockArchiveOf;           // the blocks' change time the archive was made from
    QHash<QByteArray, QString> _tokens;  // the user each token was issued to
    std::unique_ptr<TileService> _tiles; // made on first use
};

} // namespace hv::dev
