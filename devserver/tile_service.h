#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringView>
#include <QThreadPool>

#include "http_server_core.h"
#include "land_tile_renderer.h"

namespace hv::dev {

// What the tile proxy answers with.
enum class TileStyle {
    pattern, // a colour and the tile's z/x/y in block digits (generateTilePng)
    coded,   // one flat colour naming the tile (generateCodedTilePng), for tests to read back
    land,    // land over sea from prepared land data (LandTileRenderer)
};

// The switch names, "pattern", "coded" and "land"; nullopt for any other.
[[nodiscard]] std::optional<TileStyle> tileStyleFromName(QStringView name);

// Answers tile requests in one style. Pattern and coded tiles are cheap and made at once; land tiles are drawn
// on a pool of workers and kept, encoded, in a cache bounded by bytes. Requests for a tile being drawn wait for
// that drawing. Used on the server's thread only.
class TileService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TileService)

public:
    static constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;
    static constexpr int kMaxWorkers = 4;

    // land is needed for TileStyle::land only; without it the service answers with pattern tiles.
    TileService(TileStyle style, std::shared_ptr<const LandTileRenderer> land, QObject *parent = nullptr);
    ~TileService() override;

    [[nodiscard]] TileStyle style() const { return _style; }
    ReplyScript reply(int z, int x, int y);

private:
    struct Key {
        int z = 0;
        int x = 0;
        int y = 0;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.z, key.x, key.y); }
    };
    using Waiter = std::shared_ptr<QPromise<ReplyScript>>;

    void drawn(Key key, const QByteArray &png);

    TileStyle _style;
    std::shared_ptr<const LandTileRenderer> _land;
    QCache<Key, QByteArray> _cache{kCacheBytes};
    QHash<Key, QList<Waiter>> _waiting;
    // Last, so it is destroyed first: it waits for the drawings under way, which use nothing of this object.
    QThreadPool _workers;
};

} // namespace hv::dev
