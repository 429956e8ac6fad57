#include "platform/secure_store.h"

namespace hv {

SecureStoreError::SecureStoreError(QStringView operation, QStringView key, QStringView kind)
    : std::runtime_error(
          QStringLiteral("secure storage: cannot %1 \"%2\" (%3)").arg(operation, key, kind).toStdString())
{}

} // namespace hv
