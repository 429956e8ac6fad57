#pragma once

#include <array>

#include "common/util/enum_table.h"
#include "state/provider.h"

namespace hv {

// The level of the address hierarchy the address search lists, from the cities of a prefecture down to
// the blocks.
enum class AddressLayer { cities, town1, town2, blocks };

constexpr auto enumTable(AddressLayer)
{
    using E = EnumEntry<AddressLayer>;
    return std::array{E{AddressLayer::cities, u"cities"}, E{AddressLayer::town1, u"town1"},
                      E{AddressLayer::town2, u"town2"}, E{AddressLayer::blocks, u"blocks"}};
}

// The level the address search shows; lives for the whole run, like the rest of the address selection. The
// side panel reads it to tell the address pin whether to show its name.
inline constexpr StateProvider<AddressLayer> nowAddressLayerProvider{[](Ref) { return AddressLayer::cities; }};

} // namespace hv
