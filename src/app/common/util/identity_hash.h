#pragma once

#include <QtGlobal>

namespace hv {

// A positive number derived from an object's address: fixed for the object's life, and what the text
// form of records compared by identity shows instead of their fields.
[[nodiscard]] qint64 identityHash(const void *object);

} // namespace hv
