#pragma once

#include <initializer_list>
#include <utility>

#include <QList>

namespace hv {

// The list type of record fields: an implicitly shared QList that offers only read access. A record
// keeps its own copy, so a caller that changes its list later does not change the record, and code
// that tries to change a record's list does not compile. The whole field can still be replaced.
template <typename T>
class ConstList final
{
public:
    using value_type = T;
    using size_type = qsizetype;
    using const_reference = const T &;
    using const_iterator = typename QList<T>::const_iterator;
    using iterator = const_iterator;

    ConstList() = default;
    // Implicit on purpose: records are built from plain lists in designated initializers.
    ConstList(QList<T> list) : _list(std::move(list)) {}
    ConstList(std::initializer_list<T> items) : _list(items) {}

    [[nodiscard]] const QList<T> &list() const { return _list; }
    operator const QList<T> &() const { return _list; }

    [[nodiscard]] qsizetype size() const { return _list.size(); }
    [[nodiscard]] bool isEmpty() const { return _list.isEmpty(); }
    [[nodiscard]] const T &at(qsizetype i) const { return _list.at(i); }
    const T &operator[](qsizetype i) const { return _list.at(i); }
    [[nodiscard]] const_iterator begin() const { return _list.cbegin(); }
    [[nodiscard]] const_iterator end() const { return _list.cend(); }
    [[nodiscard]] const_iterator cbegin() const { return _list.cbegin(); }
    [[nodiscard]] const_iterator cend() const { return _list.cend(); }

    friend bool operator==(const ConstList &a, const ConstList &b) { return a._list == b._list; }

private:
    QList<T> _list;
};

} // namespace hv
