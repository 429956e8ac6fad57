/*
 * Joins the two parts as "operation: message" for what() and keeps each one for its accessor.
 */
#include "platform/object_store/db_error.h"

namespace hv {

DbError::DbError(const QString &operation, const QString &message)
    : std::runtime_error(QString(operation + u": " + message).toStdString()), _operation(operation), _message(message)
{}

} // namespace hv
