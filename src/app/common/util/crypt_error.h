#pragma once

#include <stdexcept>

namespace hv {

// A failure of the cipher code: the cipher library missing, or a step that could not decipher the pepper or
// derive a hash. Its text names the step or the library, never a key, a pepper, a password or a salt.
class CryptError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace hv
