/*
 * Holds what the request handlers share and makes the costly parts on demand: the demo data, the
 * tile service and the block archive come into being at the first call that needs them. The
 * settings feed all three, so configure comes first. Tokens go into one hash when issued and are
 * looked up there when a request is checked.
 */
#include "server_state.h"

#include <QRandomGenerator>

#include "block_archive.h"

namespace hv::dev {

ServerState::ServerState() = default;

ServerState::~ServerState() = default;

void ServerState::configure(ServerSettings settings)
{
    _settings = std::move(settings);
    // Dropped so that the next tiles() call builds a service with the new style and land; demo
    // data already made stays as it is.
    _tiles.reset();
}

DemoData &ServerState::data()
{
    if (!_data) {
        _data = std::make_unique<DemoData>(_settings.rendezvousPointCount, _settings.seed, _settings.gatewayOrigin,
                                           _settings.rendezvousPointFiles, _settings.memoHistory);
        if (_settings.block1DiffRows > 0) {
            // The archive's generated codes, moved: their places come from another seed.
            _data->generatedBlockChanges = {
                .count = _settings.block1DiffRows, .seed = ~_settings.seed, .changedAt = _data->clock.stamp()};
        }
    }
    return *_data;
}

const QByteArray &ServerState::blockArchive()
{
    const QDateTime blocksChanged = data().block1s.latest();
    // An empty archive means none has been built yet; otherwise it is rebuilt only when the
    // blocks' latest change time differs from the remembered one.
    if (_blockArchive.isEmpty() || _blockArchiveOf != blocksChanged) {
        _blockArchive = buildBlockArchive(archiveBlockRows(data(), _settings.blockRows, _settings.seed),
                                          QDateTime::currentDateTime());
        _blockArchiveOf = blocksChanged;
    }
    return _blockArchive;
}

TileService &ServerState::tiles()
{
    if (!_tiles) {
        _tiles = std::make_unique<TileService>(_settings.tileStyle, _settings.land);
    }
    return *_tiles;
}

QByteArray ServerState::issueToken(const QString &userId)
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The generator fills whole 32-bit values, so the 32 bytes are written as 8 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    // The URL-safe alphabet without padding turns the 32 bytes into 43 characters that fit a
    // header unescaped.
    const QByteArray token = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    _tokens.insert(token, userId);
    return token;
}

bool ServerState::tokenActsAs(const HttpRequestRecord &request, const QString &userId) const
{
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    // Skips the 7 characters of "Bearer "; a missing header leaves an empty key, which matches no
    // issued token.
    const auto user = _tokens.constFind(authorization.mid(7));
    return user != _tokens.constEnd() && (user->isEmpty() || *user == userId);
}

} // namespace hv::dev
