/*
 * Turns the faulty rows of a refused upload into text lines: ErrorData walks its rows and lets
 * each ErrorRow put its row number before its column names.
 */
#include "model/entity/upload_error_result_entities.h"

using namespace Qt::StringLiterals;

namespace hv {

QString ErrorRow::buildErrorColumns() const
{
    QStringList columns;
    columns.reserve(errorColumns.size());
    for (const ErrorColumn &column : errorColumns) {
        columns.append(column.column);
    }
    return QString::number(row) + u"行目 "_s + columns.join(u", "_s);
}

QStringList ErrorData::buildErrorMessages() const
{
    QStringList messages;
    messages.reserve(dataErrors.size());
    for (const ErrorRow &row : dataErrors) {
        messages.append(row.buildErrorColumns());
    }
    return messages;
}

} // namespace hv
