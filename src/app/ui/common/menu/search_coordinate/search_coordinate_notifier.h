#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "model/entity/deg_min_sec.h"
#include "state/form/text_controller.h"
#include "state/notifier.h"
#include "state/provider.h"

namespace hv {

// The point of the last coordinate search, which the map marks with the coordinate pin; absent while none.
// Application-wide, for the run.
inline constexpr StateProvider<std::optional<double>> searchedCoordinateLatitudeProvider{
    [](Ref) { return std::optional<double>{}; }};
inline constexpr StateProvider<std::optional<double>> searchedCoordinateLongitudeProvider{
    [](Ref) { return std::optional<double>{}; }};

// The six parts of a coordinate entry, north latitude first.
enum class CoordinateField {
    latitudeDegree,
    latitudeMinute,
    latitudeSecond,
    longitudeDegree,
    longitudeMinute,
    longitudeSecond
};

inline constexpr std::size_t kCoordinateFieldCount = 6;
inline constexpr std::array<CoordinateField, kCoordinateFieldCount> kCoordinateFields{
    CoordinateField::latitudeDegree,  CoordinateField::latitudeMinute,  CoordinateField::latitudeSecond,
    CoordinateField::longitudeDegree, CoordinateField::longitudeMinute, CoordinateField::longitudeSecond};

[[nodiscard]] constexpr std::size_t fieldIndex(CoordinateField field)
{
    return static_cast<std::size_t>(field);
}

// The texts of the six parts, indexed by fieldIndex.
using CoordinateTexts = std::array<QString, kCoordinateFieldCount>;

// What checking an entry gives: the texts after normalising (padded minutes and seconds, the cleared parts
// empty), the parts to clear, and latitude and longitude when both degrees are in range.
struct CoordinateCheck {
    CoordinateTexts texts;
    QList<CoordinateField> cleared;
    std::optional<std::pair<DegMinSec, DegMinSec>> latLon;

    friend bool operator==(const CoordinateCheck &, const CoordinateCheck &) = default;
};

// Normalises and checks a coordinate entry. Minutes and seconds of one or two characters are padded to two
// ("5" -> "05"), longer ones lose their leading zeros ("005" -> "5", "000" -> ""); degrees stay as typed.
// Every part reads as a whole number, empty or not a number as 0; a part out of its range is cleared (a
// degree then gives no result, a minute or second counts as 0). A run of digits too long to read is a number
// out of range, never 0.
[[nodiscard]] CoordinateCheck verifySearchValues(const CoordinateTexts &texts);

// The six parts of a coordinate entry, each in a TextController that a field shows. `State` holds their texts
// (`texts`) and counts the replaced fields (`replacements`): a replacement (a dropdown choice, a cleared part,
// the reset) rebuilds the view, an edit in place (typing, padding, the filling) only changes the text.
// What a coordinate entry's view asks of its notifier, whichever entry it is (CoordinateEntryView).
class CoordinateEntryActions
{
public:
    virtual ~CoordinateEntryActions() = default;

    [[nodiscard]] virtual TextController *controller(CoordinateField field) const = 0;
    // A dropdown item chosen.
    virtual void choose(CoordinateField field, const QString &item) = 0;
    // A tap into a digit box or outside it.
    virtual void touch() = 0;
    // Tab.
    virtual void check() = 0;
    // "検索".
    virtual void search() = 0;
    // "リセット".
    virtual void reset() = 0;
    // "テキスト入力".
    virtual void setTextEditMode(bool on) = 0;

protected:
    CoordinateEntryActions() = default;
    CoordinateEntryActions(const CoordinateEntryActions &) = default;
    CoordinateEntryActions &operator=(const CoordinateEntryActions &) = default;
};

template <class State>
class CoordinateEntryNotifier : public Notifier<State>, public CoordinateEntryActions
{
public:
    [[nodiscard]] TextController *controller(CoordinateField field) const override
    {
        return _controllers[fieldIndex(field)];
    }
    [[nodiscard]] const QString &text(CoordinateField field) const { return this->state().texts[fieldIndex(field)]; }

    // In place, without a rebuild.
    void editField(CoordinateField field, const QString &text) { controller(field)->setText(text); }
    // As a new field: the view rebuilds.
    void replaceField(CoordinateField field, const QString &text) { replaceFields({field}, text); }

protected:
    explicit CoordinateEntryNotifier(State initial) : Notifier<State>(std::move(initial))
    {
        for (const CoordinateField field : kCoordinateFields) {
            auto *made = new TextController(this);
            _controllers[fieldIndex(field)] = made;
            QObject::connect(made, &TextController::textChanged, this, [this, field] {
                State next = this->state();
                next.texts[fieldIndex(field)] = controller(field)->text();
                this->setState(std::move(next));
            });
        }
    }

    void replaceFields(const QList<CoordinateField> &fields, const QString &text)
    {
        for (const CoordinateField field : fields) {
            controller(field)->setText(text);
        }
        State next = this->state();
        ++next.replacements;
        this->setState(std::move(next));
    }

    // verifySearchValues on the six parts, written back: the padding in place, the cleared parts replaced.
    CoordinateCheck applyCheck()
    {
        const CoordinateCheck checked = verifySearchValues(this->state().texts);
        for (const CoordinateField field : kCoordinateFields) {
            if (!checked.cleared.contains(field)) {
                editField(field, checked.texts[fieldIndex(field)]);
            }
        }
        if (!checked.cleared.isEmpty()) {
            replaceFields(checked.cleared, QString());
        }
        return checked;
    }

private:
    std::array<TextController *, kCoordinateFieldCount> _controllers{};
};

// The degree text a coordinate entry starts with: the base's (`fallback` without one).
[[nodiscard]] QString defaultDegreeText(const std::optional<DegMinSec> &dms, qint64 fallback);

// The flags of one showing of the coordinate view: forgotten when the view goes, so a reopened tab shows
// dropdowns, nothing counts as edited and the search is offered again (every search checks first).
struct SearchCoordinateViewFlags {
    bool enableSearchInCoordinate = true;
    bool isTextEditMode = false;
    // Set by the first choice or tap into a field, cleared by "リセット": while set, empty degrees are
    // never filled with the defaults.
    bool isEdited = false;

    friend bool operator==(const SearchCoordinateViewFlags &, const SearchCoordinateViewFlags &) = default;
};

// Held by the coordinate view while it is shown.
inline constexpr StateProvider<SearchCoordinateViewFlags> searchCoordinateViewFlagsProvider{
    [](Ref) { return SearchCoordinateViewFlags{}; }, ProviderLifetime::autoDispose};

struct SearchCoordinateState {
    CoordinateTexts texts;
    // Counts the replaced fields. A replacement (a dropdown choice, a cleared part, the reset) rebuilds the
    // view, which fills the default degrees and brings the map back to the searched point; an edit in place
    // (typing, padding, the default fill) changes the texts without telling anyone.
    quint64 replacements = 0;

    friend bool operator==(const SearchCoordinateState &, const SearchCoordinateState &) = default;
};

// The coordinate search: the six parts of the entry, for the whole run, each in a TextController that the
// view's field shows, and the search that moves the map to the point and marks it.
class SearchCoordinateNotifier final : public CoordinateEntryNotifier<SearchCoordinateState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchCoordinateNotifier)

public:
    explicit SearchCoordinateNotifier(Ref ref);
    ~SearchCoordinateNotifier() override;

    // A dropdown item chosen: the field replaced, the entry checked, the view edited.
    void choose(CoordinateField field, const QString &item) override;
    // A tap into a text field or outside it: the entry checked, the view edited.
    void touch() override;
    // Tab: the entry checked.
    void check() override;
    // Applies verifySearchValues to the six parts (the padding in place, the cleared parts replaced) and
    // offers the search only while it gives a point.
    std::optional<std::pair<DegMinSec, DegMinSec>> verify();
    // "検索": the checked point shown on the map; nothing while a degree is out of range.
    void search() override;
    // "リセット".
    void reset() override;
    void setTextEditMode(bool on) override;

    // The view's build: the base's degrees (or 37 and 139) into an empty latitude degree while the view is
    // not edited and a user is signed in. The user's base is read now, since it is completed without notice.
    void applyDefaultDegrees();
    // Back to the searched point when the map shows another centre.
    void recentre();
    // After a zero delay, so that it may run while a view is built: every part emptied and the search
    // offered.
    void clearFieldsLater();

protected:
    bool updateShouldNotify(const SearchCoordinateState &prev, const SearchCoordinateState &next) const override
    {
        return prev.replacements != next.replacements;
    }

private:
    void display(double latitude, double longitude);
    void updateFlags(const std::function<void(SearchCoordinateViewFlags &)> &change);

    Ref _ref;
};

// Lives for the whole run: what was entered survives closing the panel, until the reset.
inline constexpr NotifierProvider<SearchCoordinateNotifier> searchCoordinateProvider;

} // namespace hv
