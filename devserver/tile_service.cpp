/*
 * Turns tile coordinates into PNG replies. Pattern and coded tiles are generated within the call;
 * a land tile comes from the cache or is drawn on a worker, and the caller gets a reply whose
 * later future is fulfilled when the drawing ends. The waiting list joins requests for the same
 * tile, and the finished drawing returns to this object's thread to fill the cache and answer
 * them.
 */
#include "tile_service.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "tile_generator.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

constexpr std::array kStyleNames{
    std::pair{TileStyle::pattern, u"pattern"},
    std::pair{TileStyle::coded, u"coded"},
    std::pair{TileStyle::land, u"land"},
};

ReplyScript pngReply(const QByteArray &png)
{
    return ReplyScript::text(200, png, "image/png");
}

} // namespace

std::optional<TileStyle> tileStyleFromName(QStringView name)
{
    for (const auto &[style, styleName] : kStyleNames) {
        if (name == styleName) {
            return style;
        }
    }
    return std::nullopt;
}

// _style is declared before _land and so initialised first: land is tested for null before it is
// moved from.
TileService::TileService(TileStyle style, std::shared_ptr<const LandTileRenderer> land, QObject *parent)
    : QObject(parent), _style(style == TileStyle::land && !land ? TileStyle::pattern : style), _land(std::move(land))
{
    // At least one worker and at most four, so a machine with 16 hardware threads still gets four.
    _workers.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxWorkers));
}

TileService::~TileService() = default;

ReplyScript TileService::reply(int z, int x, int y)
{
    switch (_style) {
    case TileStyle::pattern:
        return pngReply(generateTilePng(z, x, y));
    case TileStyle::coded:
        return pngReply(generateCodedTilePng(z, x, y));
    case TileStyle::land:
        break;
    }
    const Key key{z, x, y};
    if (const QByteArray *png = _cache.object(key)) {
        return pngReply(*png);
    }
    auto waiter = std::make_shared<QPromise<ReplyScript>>();
    waiter->start();
    // The empty body is a placeholder; the real reply arrives through later.
    ReplyScript script = pngReply({});
    script.later = std::make_shared<QFuture<ReplyScript>>(waiter->future());
    QList<Waiter> &waiters = _waiting[key];
    waiters.append(std::move(waiter));
    // Only the first waiter starts a drawing; later requests for the key just join its list.
    if (waiters.size() == 1) {
        // The worker gets its own copies of land and key and never touches this object. The
        // continuation runs in this object's thread, so the cache and the waiting list need no
        // lock.
        QtConcurrent::run(&_workers, [land = _land, key] {
            return land->renderPng(key.z, key.x, key.y);
        }).then(this, [this, key](const QByteArray &png) { drawn(key, png); });
    }
    return script;
}

void TileService::drawn(Key key, const QByteArray &png)
{
    // The cost is the size in bytes, at least 1 so that an empty result counts too. The cache owns
    // the copy and may discard it at once, so the replies below use png itself.
    _cache.insert(key, new QByteArray(png), std::max<qsizetype>(1, png.size()));
    // take removes the list before anyone is answered, so a later request for an evicted tile
    // starts a new drawing.
    for (const Waiter &waiter : _waiting.take(key)) {
        waiter->addResult(pngReply(png));
        waiter->finish();
    }
}

} // namespace hv::dev
