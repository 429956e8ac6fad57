/*
 * Matches raw request paths against the registered patterns and runs the handler of the first
 * route that fits. Adding a route splits its pattern at "/" once and keeps the pieces at the same
 * index as the route, so dispatch splits just the request path and walks both lists together.
 * Values are percent-decoded after that split, so an encoded slash stays inside its own segment.
 */
#include "route_table.h"

#include <QUrl>

namespace hv::dev {

namespace {

// Whether a pattern segment takes a value, and of which kind: {name} or {name:int}.
struct Placeholder {
    QByteArray name;
    bool integer = false;
};

std::optional<Placeholder> placeholder(const QByteArray &segment)
{
    if (!segment.startsWith('{') || !segment.endsWith('}')) {
        return std::nullopt;
    }
    const QByteArray inner = segment.mid(1, segment.size() - 2);
    // "{id:int}" arrives here as "id:int", and dropping the four characters of ":int" leaves the
    // name "id".
    if (inner.endsWith(":int")) {
        return Placeholder{inner.chopped(4), true};
    }
    return Placeholder{inner, false};
}

std::optional<PathParams> match(const QList<QByteArray> &pattern, const QList<QByteArray> &path)
{
    PathParams params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QByteArray &wanted = pattern.at(i);
        if (wanted == "*" && i == pattern.size() - 1) {
            return path.size() >= pattern.size() ? std::optional(params) : std::nullopt;
        }
        if (i >= path.size()) {
            return std::nullopt;
        }
        const QByteArray &segment = path.at(i);
        const auto slot = placeholder(wanted);
        if (!slot) {
            if (segment != wanted) {
                return std::nullopt;
            }
            continue;
        }
        if (segment.isEmpty()) {
            return std::nullopt;
        }
        QString value = QUrl::fromPercentEncoding(segment);
        if (slot->integer) {
            bool ok = false;
            // Only the check counts here; the text is stored and number() parses it again. A
            // number too large for 64 bits fails the match as letters do.
            value.toLongLong(&ok);
            if (!ok) {
                return std::nullopt;
            }
        }
        params.insert(slot->name, std::move(value));
    }
    // The loop leaves extra path segments unnoticed, so the sizes are compared here.
    return pattern.size() == path.size() ? std::optional(params) : std::nullopt;
}

} // namespace

void PathParams::insert(QByteArray name, QString value)
{
    _values.append({std::move(name), std::move(value)});
}

QString PathParams::text(QByteArrayView name) const
{
    for (const auto &[key, value] : _values) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

qint64 PathParams::number(QByteArrayView name) const
{
    return text(name).toLongLong();
}

void RouteScope::add(std::initializer_list<QByteArrayView> methods, QByteArrayView pattern, const RouteHandler &handler)
{
    _table.add(methods, QByteArray(_base + pattern), handler);
}

void RouteTable::add(Route route)
{
    // The pattern must be split before the route is moved from.
    _segments.append(route.pattern.split('/'));
    _routes.append(std::move(route));
}

void RouteTable::add(std::initializer_list<QByteArrayView> methods, QByteArrayView pattern, const RouteHandler &handler)
{
    for (const QByteArrayView method : methods) {
        add(Route{method.toByteArray(), pattern.toByteArray(), handler});
    }
}

std::optional<ReplyScript> RouteTable::dispatch(const HttpRequestRecord &request) const
{
    const QList<QByteArray> path = request.path.split('/');
    for (qsizetype i = 0; i < _routes.size(); ++i) {
        const Route &route = _routes.at(i);
        if (route.method != request.method) {
            continue;
        }
        if (const auto params = match(_segments.at(i), path)) {
            return route.handler(request, *params);
        }
    }
    return std::nullopt;
}

} // namespace hv::dev
