/*
 * Carries a location group between the editor and the server in two shapes. The editing state has
 * an optional id and flags that may be unset; the creation body has no id and plain flags.
 * fromLocationGroup turns the first into the second, so the defaults for unset flags are settled
 * in one place.
 */
#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include <QString>

#include "common/util/record.h"

namespace hv {

// The state of the group editor; also the body that changes a group and the server's reply to both
// group requests.
struct EditingLocationGroupEntity final {
    // Null for a new group.
    std::optional<qint64> locationGroupId{};
    // Unlike the flags, the name has no null state: an unfilled name is the empty text.
    QString locationGroupName{};
    // Null is a third state beside true and false, kept as such here and resolved when the
    // creation body is made.
    std::optional<bool> isRendezvousPointDisplayGroup{};
    std::optional<bool> isCsManagementGroup{};
    ConstList<qint64> locationIds{};

    static constexpr std::string_view typeName = "EditingLocationGroupEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = EditingLocationGroupEntity;
        return std::tuple{field(&R::locationGroupId, "locationGroupId"),
                          field(&R::locationGroupName, "locationGroupName"),
                          field(&R::isRendezvousPointDisplayGroup, "isRendezvousPointDisplayGroup"),
                          field(&R::isCsManagementGroup, "isCsManagementGroup"), field(&R::locationIds, "locationIds")};
    }
};

// The body that creates a group; a flag the editor left null goes out as false.
struct AddLocationGroupEntity final {
    // These defaults agree with what fromLocationGroup writes for unset flags, so a body built by
    // hand starts out the same.
    QString locationGroupName{};
    bool isRendezvousPointDisplayGroup = false;
    bool isCsManagementGroup = false;
    ConstList<qint64> locationIds{};

    static constexpr std::string_view typeName = "AddLocationGroupEntity";
    static constexpr RecordKind kind = RecordKind::value;
    static constexpr auto fields()
    {
        using R = AddLocationGroupEntity;
        return std::tuple{field(&R::locationGroupName, "locationGroupName"),
                          field(&R::isRendezvousPointDisplayGroup, "isRendezvousPointDisplayGroup"),
                          field(&R::isCsManagementGroup, "isCsManagementGroup"), field(&R::locationIds, "locationIds")};
    }

    // Copies name and location ids unchanged and drops locationGroupId, even when the state has
    // one. With the first flag null and the second true, the body holds false and true. Name and
    // ids are not checked, so an empty name or list passes through.
    [[nodiscard]] static AddLocationGroupEntity fromLocationGroup(const EditingLocationGroupEntity &state)
    {
        return AddLocationGroupEntity{.locationGroupName = state.locationGroupName,
                                      .isRendezvousPointDisplayGroup =
                                          state.isRendezvousPointDisplayGroup.value_or(false),
                                      .isCsManagementGroup = state.isCsManagementGroup.value_or(false),
                                      .locationIds = state.locationIds};
    }
};

} // namespace hv
