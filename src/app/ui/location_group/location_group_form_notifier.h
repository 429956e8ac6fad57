#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "model/entity/editing_location_group_entity.h"
#include "model/entity/location.h"
#include "model/entity/location_group.h"
#include "state/form/text_controller.h"
#include "state/provider.h"

namespace hv {

// One kind a group can have, as its check row shows it.
struct GroupTypeEntry final {
    QString label{};
    bool checked = false;

    friend bool operator==(const GroupTypeEntry &, const GroupTypeEntry &) = default;
};

// What the group form holds while it is open.
struct LocationGroupFormState final {
    // The name box's text, as typed.
    QString name{};
    // Entry 0 is the rendezvous-point display kind, entry 1 the cs management kind.
    std::array<GroupTypeEntry, 2> kinds{GroupTypeEntry{QStringLiteral("RP情報利用拠点"), false},
                                        GroupTypeEntry{QStringLiteral("CS管理拠点"), false}};
    // In the order chosen; never two with the same id.
    QList<std::shared_ptr<Location>> chosen{};
    // The server refused the name as taken; shown until the next save.
    bool nameTaken = false;
    bool doneEnabled = false;
    // The edit form has not been filled from its group yet.
    bool firstBuild = true;

    friend bool operator==(const LocationGroupFormState &, const LocationGroupFormState &) = default;
};

// The group form of both dialogs: the name, the two kinds and the chosen bases, with the rule that
// enables the done button. Bases are told apart by id only: two bases may share parts of their names.
class LocationGroupFormNotifier final : public Notifier<LocationGroupFormState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationGroupFormNotifier)

public:
    static constexpr int kDisplayKind = 0;
    static constexpr int kManagementKind = 1;
    // A group holds at most this many bases.
    static constexpr qsizetype kMaxLocations = 15;
    static constexpr int kMaxNameLength = 32;

    LocationGroupFormNotifier();
    ~LocationGroupFormNotifier() override;

    // The name box's text; a change of it is a change of the name.
    [[nodiscard]] TextController &nameController() { return _nameController; }

    // Each change below applies the done rule.
    void setName(const QString &name);
    void setKindChecked(int kind, bool checked);
    void flipKind(int kind);
    // Appends a base not chosen yet while fewer than kMaxLocations are chosen.
    void choose(const std::shared_ptr<Location> &location);
    // Removes exactly the chosen base with this id.
    void remove(qint64 locationId);

    // Enabled with a name (blanks count), a kind and a base, unless the last save failed.
    void applyDoneRule(bool isError = false);
    void setNameTaken(bool taken);
    // Fills the edit form once from its group; the done button stays as it is until the user changes
    // something.
    void prefill(const LocationGroup &group);

    // The body of a save, with the group's id when editing.
    [[nodiscard]] EditingLocationGroupEntity entity(std::optional<qint64> locationGroupId) const;
    [[nodiscard]] bool canChooseMore() const { return state().chosen.size() < kMaxLocations; }

    // The bases of `all`, in order, that are not chosen yet.
    [[nodiscard]] static QList<std::shared_ptr<Location>> offered(const QList<std::shared_ptr<Location>> &all,
                                                                  const QList<std::shared_ptr<Location>> &chosen);

private:
    void change(LocationGroupFormState next);

    TextController _nameController;
};

// A save of a group form runs and its busy overlay is up. Lives for the whole run: the form may be gone when
// its save ends, and the save that raised the overlay lowers it then.
inline constexpr StateProvider<bool> isEditLocationGroupProvider{[](Ref) { return false; }};

// Raises isEditLocationGroupProvider for the life of one save unless another save had raised it, and lowers it
// again then if it raised it; a save holds it in its coroutine, so it goes when the save ends.
class LocationGroupSaveFlag final
{
public:
    explicit LocationGroupSaveFlag(ProviderContainer &container);
    ~LocationGroupSaveFlag();
    Q_DISABLE_COPY_MOVE(LocationGroupSaveFlag)

private:
    QPointer<ProviderContainer> _container;
    bool _raised;
};

// Lives while its dialog is open, so each opening starts empty.
inline constexpr NotifierProvider<LocationGroupFormNotifier> locationGroupFormProvider{ProviderLifetime::autoDispose};

} // namespace hv
