#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "common/util/log.h"
#include "state/async_value.h"
#include "state/provider.h"

namespace hv {

// One column of a RecordTableModel: the header text, the raw value of a record (what sorting and tests
// compare) and the text shown, which defaults to the raw value as text.
//
//   RecordColumn<User>::of(u"ユーザーID"_s, &User::userId)
//   RecordColumn<User>{u"権限"_s, [](const User &u) { return u.role; }, [](const User &u) { return roleLabel(u); }}
template <class R>
struct RecordColumn {
    QString header;
    std::function<QVariant(const R &)> raw;
    std::function<QString(const R &)> display;

    // A column that shows, and sorts by, the text `text` gives.
    static RecordColumn text(QString header, std::function<QString(const R &)> text)
    {
        return {std::move(header), [text](const R &record) -> QVariant { return text(record); }, text};
    }

    // A member as it stands; an empty optional gives an invalid raw value and an empty text.
    template <class T>
    static RecordColumn of(QString header, T R::*member)
    {
        return {std::move(header),
                [member](const R &record) -> QVariant {
                    const T &value = record.*member;
                    if constexpr (requires { value.has_value(); }) {
                        return value ? QVariant::fromValue(*value) : QVariant();
                    } else {
                        return QVariant::fromValue(value);
                    }
                },
                {}};
    }
};

namespace detail {

// How the model reaches the record of a list entry: value records are held as they are, plain records
// (compared by identity) through std::shared_ptr.
template <class Item>
struct RecordItem {
    using RecordType = Item;
    static constexpr bool byIdentity = false;
    static const RecordType *get(const Item &item) { return &item; }
};

template <class R>
struct RecordItem<std::shared_ptr<R>> {
    using RecordType = std::remove_const_t<R>;
    static constexpr bool byIdentity = true;
    static const RecordType *get(const std::shared_ptr<R> &item) { return item.get(); }
};

} // namespace detail

// What every RecordTableModel shares: the columns' headers and the flat table shape.
class RecordTableModelBase : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordTableModelBase)

public:
    // The raw value of a cell: the sort role of a QSortFilterProxyModel over the table.
    static constexpr int kRawRole = Qt::UserRole;

    ~RecordTableModelBase() override;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    explicit RecordTableModelBase(QStringList headers, QObject *parent = nullptr);

private:
    QStringList _headers;
};

// A table over a list of records, kept in step with a provider. Item is the list's entry type: a value
// record, or std::shared_ptr to a plain record. A new list removes the rows it lacks and inserts the entries
// the rows lack (plain records matched by identity, or by the id of matchRowsBy; value records by value), so
// a view keeps its selection and scroll position on the rows that stayed; rows of plain records are
// repainted, as such a record may have changed in place. A list that shares nothing with the rows, or keeps
// them in another order, resets the model.
//
//   auto *model = new RecordTableModel<std::shared_ptr<User>>({RecordColumn<User>::of(u"ユーザーID"_s,
//                                                             &User::userId)}, this);
//   model->bind(container, usersProvider); // a QList<std::shared_ptr<User>>
//
// A list that loads (an AsyncValue of it) is shown through AsyncValueBinding, which hands each value to
// setRecords and tells the view's owner when to show the spinner or the failure (ManagementListView::bindRecords).
template <class Item>
class RecordTableModel final : public RecordTableModelBase
{
public:
    using Traits = detail::RecordItem<Item>;
    using RecordType = typename Traits::RecordType;
    using Column = RecordColumn<RecordType>;

    explicit RecordTableModel(QList<Column> columns, QObject *parent = nullptr)
        : RecordTableModelBase(headersOf(columns), parent), _columns(std::move(columns))
    {}

    // Follows a provider whose value is QList<Item>, from its current value on while this model lives. A list
    // that loads or fails goes through AsyncValueBinding instead: the model shows rows, never a state.
    template <class P>
    void bind(ProviderContainer &container, const P &provider)
    {
        using Value = typename P::Element::Value;
        static_assert(std::is_same_v<Value, QList<Item>>, "bind an AsyncValue through AsyncValueBinding");
        _subscription = container.listen(provider, [this](const Value &, const Value &next) { setRecords(next); });
        try {
            setRecords(container.read(provider));
        } catch (...) { // a failed build has no list to show
            log.error(std::current_exception());
        }
    }

    void setRecords(QList<Item> next)
    {
        QList<Key> rows = keysOf(_records);
        const QList<Key> nextRows = keysOf(next);
        const QList<Key> kept = keptOf(rows, nextRows);
        const bool sharesNothing = kept.isEmpty() && !rows.isEmpty() && !nextRows.isEmpty();
        // Kept rows in another order would need moves; they reset the model instead.
        if (sharesNothing || kept != keptOf(nextRows, rows)) {
            beginResetModel();
            _records = std::move(next);
            endResetModel();
            return;
        }
        removeAllBut(rows, nextRows);
        insertMissing(rows, next, nextRows);
        _records = std::move(next);
        if constexpr (Traits::byIdentity) {
            if (!kept.isEmpty()) {
                repaint(0, _records.size());
            }
        }
    }

    // Matches the rows of plain records by the id `id` gives instead of by identity: a list read again from a
    // store holds new objects for the same records, and the rows that stay keep their place in the view.
    void matchRowsBy(std::function<qint64(const RecordType &)> id) requires Traits::byIdentity
    {
        _rowId = std::move(id);
    }

    // Replaces the rows without matching them, for a list that is not a new reading of the last (the rows of
    // another search): cheaper than setRecords for long lists, and the view starts at the top.
    void replaceRecords(QList<Item> next)
    {
        beginResetModel();
        _records = std::move(next);
        endResetModel();
    }

    // Answers `role` on every cell of a row with what `value` gives for its record: what a delegate asks
    // about the row as a whole (which of its buttons it shows, for one).
    void setRowRole(int role, std::function<QVariant(const RecordType &)> value)
    {
        _rowRoles.insert_or_assign(role, std::move(value));
    }

    const QList<Item> &records() const { return _records; }
    const Item &recordAt(int row) const { return _records.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(_records.size());
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
            return {};
        }
        const RecordType *record = Traits::get(_records.at(index.row()));
        if (record == nullptr) {
            return {};
        }
        const Column &column = _columns.at(index.column());
        if (role == kRawRole) {
            return column.raw(*record);
        }
        if (role == Qt::DisplayRole) {
            return column.display ? column.display(*record) : column.raw(*record).toString();
        }
        if (const auto found = _rowRoles.find(role); found != _rowRoles.end()) {
            return found->second(*record);
        }
        return {};
    }

private:
    static QStringList headersOf(const QList<Column> &columns)
    {
        QStringList headers;
        for (const Column &column : columns) {
            headers.append(column.header);
        }
        return headers;
    }

    // What matches a row with a list entry: a value record's value; a plain record's identity or its id.
    using Key = std::conditional_t<Traits::byIdentity, qint64, Item>;
    struct KeyHash {
        std::size_t operator()(const Key &key) const
        {
            if constexpr (Traits::byIdentity) {
                return std::hash<qint64>()(key);
            } else {
                return qHash(key, 0);
            }
        }
    };
    using Counts = std::unordered_map<Key, qsizetype, KeyHash>;

    QList<Key> keysOf(const QList<Item> &list) const
    {
        if constexpr (Traits::byIdentity) {
            QList<Key> keys;
            keys.reserve(list.size());
            for (const Item &item : list) {
                keys.append(_rowId && item ? _rowId(*item)
                                           : static_cast<qint64>(reinterpret_cast<quintptr>(item.get())));
            }
            return keys;
        } else {
            return list;
        }
    }

    static Counts countsOf(const QList<Key> &list)
    {
        Counts counts;
        for (const Key &key : list) {
            ++counts[key];
        }
        return counts;
    }

    // The entries of `list` that `other` holds too (as often as it holds them), in the order of `list`.
    static QList<Key> keptOf(const QList<Key> &list, const QList<Key> &other)
    {
        Counts counts = countsOf(other);
        QList<Key> kept;
        for (const Key &key : list) {
            const auto found = counts.find(key);
            if (found != counts.end() && found->second > 0) {
                --found->second;
                kept.append(key);
            }
        }
        return kept;
    }

    // Removes the rows `next` does not hold, the last run first so that the rows before keep their numbers;
    // `rows` are the rows' keys and follow.
    void removeAllBut(QList<Key> &rows, const QList<Key> &next)
    {
        Counts counts = countsOf(next);
        QList<bool> keep;
        keep.reserve(rows.size());
        for (const Key &key : std::as_const(rows)) {
            const auto found = counts.find(key);
            keep.append(found != counts.end() && found->second-- > 0);
        }
        for (qsizetype last = rows.size() - 1; last >= 0; --last) {
            if (keep.at(last)) {
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !keep.at(first - 1)) {
                --first;
            }
            beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
            _records.remove(first, last - first + 1);
            rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
    }

    // Inserts the entries of `next` the rows lack; the rows are then `next` entry for entry.
    void insertMissing(QList<Key> &rows, const QList<Item> &next, const QList<Key> &nextRows)
    {
        qsizetype row = 0;
        while (row < next.size()) {
            qsizetype end = row;
            while (end < next.size() && !(row < rows.size() && rows.at(row) == nextRows.at(end))) {
                ++end;
            }
            if (end > row) {
                beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(end - 1));
                for (qsizetype i = row; i < end; ++i) {
                    _records.insert(i, next.at(i));
                    rows.insert(i, nextRows.at(i));
                }
                endInsertRows();
            }
            row = end + 1;
        }
    }

    void repaint(qsizetype first, qsizetype count)
    {
        if (count > 0 && !_columns.isEmpty()) {
            emit dataChanged(index(static_cast<int>(first), 0),
                             index(static_cast<int>(first + count - 1), static_cast<int>(_columns.size() - 1)));
        }
    }

    QList<Column> _columns;
    std::unordered_map<int, std::function<QVariant(const RecordType &)>> _rowRoles;
    QList<Item> _records;
    std::function<qint64(const RecordType &)> _rowId;
    ProviderSubscription _subscription;
};

} // namespace hv
