#include "common/util/identity_hash.h"

#include <bit>

namespace hv {

qint64 identityHash(const void *object)
{
    // Finaliser of MurmurHash3, so that neighbouring objects do not print as neighbouring numbers.
    auto x = static_cast<quint64>(std::bit_cast<quintptr>(object));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<qint64>(x % 0x3fffffffULL) + 1;
}

} // namespace hv
