#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace hv {

// Header fields in the order they were set. Names are case-insensitive on the wire, so they are kept
// lower-cased and every lookup lower-cases its argument.
class HttpHeaders final
{
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces every field of that name.
    void set(QByteArrayView name, const QByteArray &value);
    // Adds a field even when one of that name exists (replies may repeat names).
    void append(QByteArrayView name, const QByteArray &value);
    void remove(QByteArrayView name);

    [[nodiscard]] bool contains(QByteArrayView name) const;
    // The first field of that name.
    [[nodiscard]] std::optional<QByteArray> value(QByteArrayView name) const;
    [[nodiscard]] QList<QByteArray> names() const;
    [[nodiscard]] const QList<Entry> &entries() const { return _entries; }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }

    friend bool operator==(const HttpHeaders &, const HttpHeaders &) = default;

private:
    QList<Entry> _entries;
};

} // namespace hv
