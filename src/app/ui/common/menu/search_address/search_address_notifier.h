#pragma once

#include <optional>

#include <QString>

#include "state/provider.h"

namespace hv {

// The point of the chosen address, which the map marks with the address pin; absent while none is chosen.
// Application-wide, for the run.
inline constexpr StateProvider<std::optional<double>> searchedAddressLatitudeProvider{
    [](Ref) { return std::optional<double>{}; }};
inline constexpr StateProvider<std::optional<double>> searchedAddressLongitudeProvider{
    [](Ref) { return std::optional<double>{}; }};

// The names chosen on each level of the address search, empty until chosen.
inline constexpr StateProvider<QString> _selectedAddressPrefectureNameProvider{[](Ref) { return QString(); }};
inline constexpr StateProvider<QString> _selectedAddressCityNameProvider{[](Ref) { return QString(); }};
inline constexpr StateProvider<QString> _selectedAddressTown1NameProvider{[](Ref) { return QString(); }};
inline constexpr StateProvider<QString> _selectedAddressTown2NameProvider{[](Ref) { return QString(); }};
inline constexpr StateProvider<QString> _selectedAddressBlock1NameProvider{[](Ref) { return QString(); }};

// The five names joined without separators; the placeholder names of a town without 大字 or 字 are left out.
[[nodiscard]] QString selectedFullAddressName(const QString &prefecture, const QString &city, const QString &town1,
                                              const QString &town2, const QString &block1);

namespace search_address_detail {
[[nodiscard]] QString watchFullAddressName(Ref ref);
} // namespace search_address_detail

// The full name of the chosen address, the label of the address pin.
inline constexpr Provider<QString> selectedFullAddressNameProvider{&search_address_detail::watchFullAddressName};

} // namespace hv
