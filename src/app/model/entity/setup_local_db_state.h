#pragma once

#include <string_view>
#include <tuple>
#include <utility>

#include "common/util/record.h"

namespace hv {

// The progress of one fill or update of the local database. Flags are only ever set, never cleared,
// so a run replaces its state with a copy that sets one more flag.
struct SetupLocalDbState final {
    bool hasError = false;
    bool didSetupAllData = false;
    bool didSetupAddress = false;
    bool didSetupRendezvousPoint = false;
    bool didSetupFlightMemo = false;
    bool didSetupCautions = false;
    bool didSetupSettings = false;

    static constexpr std::string_view typeName = "SetupLocalDbState";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{field(&SetupLocalDbState::hasError, "hasError"),
                          field(&SetupLocalDbState::didSetupAllData, "didSetupAllData"),
                          field(&SetupLocalDbState::didSetupAddress, "didSetupAddress"),
                          field(&SetupLocalDbState::didSetupRendezvousPoint, "didSetupRendezvousPoint"),
                          field(&SetupLocalDbState::didSetupFlightMemo, "didSetupFlightMemo"),
                          field(&SetupLocalDbState::didSetupCautions, "didSetupCautions"),
                          field(&SetupLocalDbState::didSetupSettings, "didSetupSettings")};
    }

    template <typename... Changes>
    [[nodiscard]] SetupLocalDbState copyWith(Changes &&...changes) const
    {
        return hv::copyWith(*this, std::forward<Changes>(changes)...);
    }
};

} // namespace hv
