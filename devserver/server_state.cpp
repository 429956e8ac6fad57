#include "server_state.h"

#include <QRandomGenerator>

#include "block_archive.h"

namespace hv::dev {

ServerState::ServerState() = default;

ServerState::~ServerState() = default;

void ServerState::configure(ServerSettings settings)
{
    _settings = std::move(settings);
}

DemoData &ServerState::data()
{
    if (!_data) {
        _data = std::make_unique<DemoData>(_settings.rendezvousPointCount, _settings.seed, _settings.gatewayOrigin);
    }
    return *_data;
}

const QByteArray &ServerState::blockArchive()
{
    if (_blockArchive.isEmpty()) {
        _blockArchive = buildBlockArchive(archiveBlockRows(data(), _settings.blockRows, _settings.seed),
                                          QDateTime::currentDateTime());
    }
    return _blockArchive;
}

QByteArray ServerState::issueToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QByteArray token = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    _tokens.insert(token);
    return token;
}

} // namespace hv::dev
