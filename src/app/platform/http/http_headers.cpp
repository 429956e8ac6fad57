/*
 * Keeps header fields in one ordered list and finds them by a linear search on the lower-cased
 * name. append is the one place that adds a field, so lower-casing there is what lets remove and
 * value compare keys exactly.
 */
#include "platform/http/http_headers.h"

namespace hv {

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries) {
        append(entry.first, entry.second);
    }
}

// A replaced field moves to the end: setting "Accept" on accept, range leaves range, accept.
void HttpHeaders::set(QByteArrayView name, const QByteArray &value)
{
    remove(name);
    append(name, value);
}

void HttpHeaders::append(QByteArrayView name, const QByteArray &value)
{
    _entries.append({name.toByteArray().toLower(), value});
}

void HttpHeaders::remove(QByteArrayView name)
{
    const QByteArray key = name.toByteArray().toLower();
    _entries.removeIf([&](const Entry &entry) { return entry.first == key; });
}

bool HttpHeaders::contains(QByteArrayView name) const
{
    return value(name).has_value();
}

std::optional<QByteArray> HttpHeaders::value(QByteArrayView name) const
{
    const QByteArray key = name.toByteArray().toLower();
    for (const Entry &entry : _entries) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    return std::nullopt;
}

// A name that was appended twice is listed twice.
QList<QByteArray> HttpHeaders::names() const
{
    QList<QByteArray> result;
    result.reserve(_entries.size());
    for (const Entry &entry : _entries) {
        result.append(entry.first);
    }
    return result;
}

} // namespace hv
