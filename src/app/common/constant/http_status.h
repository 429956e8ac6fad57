#pragma once

namespace hv {

// The reply status of a refused authorization: rejected credentials, or a token the server no longer
// accepts.
inline constexpr int kUnauthorized = 401;

} // namespace hv
