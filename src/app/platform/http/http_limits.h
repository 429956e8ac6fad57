#pragma once

#include <chrono>

namespace hv {

// The three phase limits of one exchange; zero means no limit.
struct HttpLimits {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds send{0};
    std::chrono::milliseconds receive{0}; // idle limit: the longest wait for the next piece of the reply

    friend bool operator==(const HttpLimits &, const HttpLimits &) = default;
};

} // namespace hv
