#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

class QWidget;

namespace hv {

// What the home router calls of the other parts of the program: the user's details, the side panel's
// search resets, the database migration and the three screens it routes between. Tests replace them with
// recorders through homeSeamsProvider.
struct HomeSeams {
    std::function<QCoro::Task<>(ProviderContainer &)> fetchUserDetail;
    std::function<void(ProviderContainer &)> clearSearchedAddress;
    std::function<void(ProviderContainer &)> clearSearchedCoordinate;
    std::function<void(ProviderContainer &, bool isLogout)> resetRpSearchCondition;
    std::function<QCoro::Task<>(ProviderContainer &)> performMigrationIfNeeded;
    std::function<QWidget *(ProviderContainer &)> loginPage;
    std::function<QWidget *(ProviderContainer &)> mapPage;
    std::function<QWidget *(ProviderContainer &)> setupLocalDbPage;

    // The program's own.
    [[nodiscard]] static HomeSeams standard();
};

inline constexpr Provider<std::shared_ptr<const HomeSeams>> homeSeamsProvider{
    [](Ref) { return std::make_shared<const HomeSeams>(HomeSeams::standard()); }};

} // namespace hv
