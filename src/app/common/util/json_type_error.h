#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace hv {

// A JSON value of the wrong type, or a required value that is missing or null. It names the record
// type, the key and the expected JSON type, never the value: replies may carry secrets.
class JsonTypeError final : public std::runtime_error
{
public:
    // Thrown by a field codec, which does not know where its value sits; the record decoder adds that.
    explicit JsonTypeError(std::string_view expected);
    JsonTypeError(std::string_view typeName, std::string_view key, std::string_view expected);

    [[nodiscard]] bool isLocated() const { return !_typeName.empty(); }
    [[nodiscard]] const std::string &typeName() const { return _typeName; }
    [[nodiscard]] const std::string &key() const { return _key; }
    [[nodiscard]] const std::string &expected() const { return _expected; }

private:
    std::string _typeName;
    std::string _key;
    std::string _expected;
};

} // namespace hv
