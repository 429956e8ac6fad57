/*
 * Composes the message once, at construction, from the expected type and, when given, the record
 * type and key; the one-argument form leaves both empty, so isLocated() gives false.
 */
#include "common/util/json_type_error.h"

namespace hv {

JsonTypeError::JsonTypeError(std::string_view expected)
    : std::runtime_error("JSON type error: expected " + std::string(expected)), _expected(expected)
{}

JsonTypeError::JsonTypeError(std::string_view typeName, std::string_view key, std::string_view expected)
    : std::runtime_error("JSON type error in " + std::string(typeName) + "." + std::string(key) + ": expected " +
                         std::string(expected)),
      _typeName(typeName), _key(key), _expected(expected)
{}

} // namespace hv
