/*
 * Ends each pick with no path, whatever filter is passed.
 */
#include "platform/file_picker.h"

namespace hv {

QCoro::Task<std::optional<QString>> CancellingFilePicker::pickOne(QString, QStringList)
{
    co_return std::nullopt;
}

} // namespace hv
