#pragma once

#include <QHashFunctions>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include "ui/common/kit/record_table_model.h"
#include "ui/common/menu/search_address/search_address_notifier.h"

class QAbstractButton;
class QPropertyAnimation;

namespace hv {

// The list model matches kept rows by value.
inline size_t qHash(const AddressRow &row, size_t seed = 0)
{
    return qHashMulti(seed, row.code, row.name, row.label, row.selected);
}

// The rows of an address list in a list view: the group label, the name (bold when selected, on blue) and
// the ruby, each row kAddressRowHeight high, so a row count times the height is a scroll position.
class SearchAddressList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchAddressList)

public:
    explicit SearchAddressList(QWidget *parent = nullptr);
    ~SearchAddressList() override;

    void setRows(QList<AddressRow> rows);
    [[nodiscard]] const QList<AddressRow> &rows() const { return _model->records(); }
    // Scrolls to `offset` in 500 ms, easing in and out.
    void animateTo(int offset);

signals:
    void rowTapped(const hv::AddressRow &row);

private:
    RecordTableModel<AddressRow> *_model;
    QPropertyAnimation *_scroll;
};

// Paints one address row from the record behind it.
class SearchAddressRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchAddressRowDelegate)

public:
    explicit SearchAddressRowDelegate(const RecordTableModel<AddressRow> &model, QObject *parent = nullptr);
    ~SearchAddressRowDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const RecordTableModel<AddressRow> &_model;
};

// The eleven heads under the list; a head without rows cannot be pressed and does not show.
class SearchAddressIndexBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchAddressIndexBar)

public:
    explicit SearchAddressIndexBar(QWidget *parent = nullptr);
    ~SearchAddressIndexBar() override;

    void setOffsets(const AddressIndexOffsets &offsets);
    [[nodiscard]] QAbstractButton *head(int index) const { return _heads.at(index); }

signals:
    void headPressed(int offset);

private:
    QList<QAbstractButton *> _heads;
    AddressIndexOffsets _offsets = kNoAddressIndex;
};

} // namespace hv
