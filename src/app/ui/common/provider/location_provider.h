#pragma once

#include <memory>

#include <QString>

#include "model/entity/location.h"
#include "state/provider.h"

namespace hv {

// The base chosen in the account-attribute form. It lives while the form watches it, so every opening starts
// from the empty base (id 0, no name), which counts as "nothing chosen". The form's lists come from the
// server, so nothing else resets it.
inline constexpr StateProvider<std::shared_ptr<Location>> locationProvider{
    [](Ref) {
        return std::make_shared<Location>(Location{.locationId = 0,
                                                   .locationName = QString(),
                                                   .prefectureCode = QString(),
                                                   .prefectureName = QString(),
                                                   .baseHospitalName = QString(),
                                                   .latitude = 0.0,
                                                   .longitude = 0.0});
    },
    ProviderLifetime::autoDispose};

} // namespace hv
