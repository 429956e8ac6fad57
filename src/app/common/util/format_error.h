#pragma once

#include <stdexcept>

namespace hv {

// A text that does not have the expected form (a date-time, a number). The message names what was
// expected, never the text itself, because the text may be user or server data.
class FormatError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace hv
