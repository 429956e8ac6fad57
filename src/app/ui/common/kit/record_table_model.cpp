/*
 * Holds the column headers and derives the column count from them, so the table's width and titles
 * cannot disagree.
 */
#include "ui/common/kit/record_table_model.h"

namespace hv {

RecordTableModelBase::RecordTableModelBase(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), _headers(std::move(headers))
{}

RecordTableModelBase::~RecordTableModelBase() = default;

int RecordTableModelBase::columnCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : static_cast<int>(_headers.size());
}

QVariant RecordTableModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < _headers.size()) {
        return _headers.at(section);
    }
    // Vertical headers, other roles and sections out of range get Qt's default.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace hv
