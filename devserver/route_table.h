#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include "http_server_core.h"

namespace hv::dev {

// The values of a route's {name} segments, percent-decoded one segment at a time ("+" stays a plus).
class PathParams final
{
public:
    void insert(QByteArray name, QString value);
    // Empty for a name the pattern does not have.
    [[nodiscard]] QString text(QByteArrayView name) const;
    // The value of a {name:int} segment.
    [[nodiscard]] qint64 number(QByteArrayView name) const;

private:
    QList<QPair<QByteArray, QString>> _values;
};

using RouteHandler = std::function<ReplyScript(const HttpRequestRecord &request, const PathParams &path)>;

// One endpoint. The pattern is matched segment by segment against the raw path: a literal segment matches
// itself, {name} any non-empty segment, {name:int} a segment that reads as a whole number, and a last
// segment * the rest of the path (possibly empty, possibly with slashes).
struct Route {
    QByteArray method{};
    QByteArray pattern{};
    RouteHandler handler{};
};

class RouteTable;

// Adds routes whose patterns start with a base path.
class RouteScope final
{
public:
    RouteScope(RouteTable &table, QByteArrayView base) : _table(table), _base(base.toByteArray()) {}

    void add(std::initializer_list<QByteArrayView> methods, QByteArrayView pattern, const RouteHandler &handler);

private:
    RouteTable &_table;
    QByteArray _base;
};

// The endpoints of one listener. Routes do not overlap, so the order they were added in does not matter; a
// request no route matches by both method and path is not answered here.
class RouteTable final
{
public:
    void add(Route route);
    void add(std::initializer_list<QByteArrayView> methods, QByteArrayView pattern, const RouteHandler &handler);
    [[nodiscard]] RouteScope under(QByteArrayView base) { return {*this, base}; }

    [[nodiscard]] std::optional<ReplyScript> dispatch(const HttpRequestRecord &request) const;
    [[nodiscard]] const QList<Route> &routes() const { return _routes; }

private:
    QList<Route> _routes;
    QList<QList<QByteArray>> _segments; // each route's pattern, split at "/"
};

} // namespace hv::dev
