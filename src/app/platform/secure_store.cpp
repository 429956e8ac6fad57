/*
 * Fills all three placeholders in one arg call, so a key containing "%3" stays as written.
 */
#include "platform/secure_store.h"

using namespace Qt::StringLiterals;

namespace hv {

SecureStoreError::SecureStoreError(QStringView operation, QStringView key, QStringView kind)
    : std::runtime_error(u"secure storage: cannot %1 \"%2\" (%3)"_s.arg(operation, key, kind).toStdString())
{}

} // namespace hv
