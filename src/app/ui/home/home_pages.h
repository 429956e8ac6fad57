#pragma once

#include <functional>

#include "state/provider.h"

class QWidget;

namespace hv {

// Builds one of the screens the home router shows; tests replace the providers below with plain widgets.
using HomePageBuilder = std::function<QWidget *(ProviderContainer &)>;

namespace home_detail {
[[nodiscard]] QWidget *buildLoginPage(ProviderContainer &container);
[[nodiscard]] QWidget *buildMapPage(ProviderContainer &container);
[[nodiscard]] QWidget *buildSetupLocalDbPage(ProviderContainer &container);
} // namespace home_detail

inline constexpr Provider<HomePageBuilder> loginPageProvider{
    [](Ref) -> HomePageBuilder { return &home_detail::buildLoginPage; }};
inline constexpr Provider<HomePageBuilder> mapPageProvider{
    [](Ref) -> HomePageBuilder { return &home_detail::buildMapPage; }};
// The first-time setup dialog.
inline constexpr Provider<HomePageBuilder> setupLocalDbPageProvider{
    [](Ref) -> HomePageBuilder { return &home_detail::buildSetupLocalDbPage; }};

} // namespace hv
