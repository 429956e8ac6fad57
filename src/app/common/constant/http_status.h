#pragma once

namespace hv {

// The reply status of a refused authorization: rejected credentials, or a token the server no longer
// accepts.
inline constexpr int kUnauthorized = 401;
// The reply status of a resource the server does not hold (any more).
inline constexpr int kNotFound = 404;

} // namespace hv
