#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include "model/entity/block1_part.h"
#include "model/entity/city.h"
#include "model/entity/prefecture.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "ui/common/menu/search_address/search_address_list_notifier.h"
#include "ui/common/provider/now_address_layer_provider.h"

namespace hv {

// The point of the chosen address, which the map marks with the address pin; absent while none is chosen.
// Application-wide, for the run.
inline constexpr StateProvider<std::optional<double>> searchedAddressLatitudeProvider{
    [](Ref) { return std::optional<double>{}; }};
inline constexpr StateProvider<std::optional<double>> searchedAddressLongitudeProvider{
    [](Ref) { return std::optional<double>{}; }};

// The codes chosen on each level, empty until chosen; each list below reads the records under its code.
inline constexpr StateProvider<QString> _selectedAddressPrefectureCodeProvider{[](Ref) { return QString(); }};
inline constexpr StateProvider<QString> _selectedAddressCityCodeProvider{[](Ref) { return QString(); }};
inline constexpr StateProvider<QString> _selectedAddressTown1CodeProvider{[](Ref) { return QString(); }};
inline constexpr StateProvider<QString> _selectedAddressTown2CodeProvider{[](Ref) { return QString(); }};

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
QCoro::Task<QList<std::shared_ptr<City>>> readCities(Ref ref);
QCoro::Task<QList<std::shared_ptr<Town1>>> readTown1s(Ref ref);
QCoro::Task<QList<std::shared_ptr<Town2>>> readTown2s(Ref ref);
QCoro::Task<QList<std::shared_ptr<Block1Part>>> readBlock1s(Ref ref);
[[nodiscard]] QList<std::shared_ptr<Prefecture>> watchPrefectures(Ref ref);
struct AddressListing;
[[nodiscard]] AddressListing watchListing(Ref ref);
struct AddressRebuild;
[[nodiscard]] AddressRebuild watchRebuild(Ref ref);
} // namespace search_address_detail

// The full name of the chosen address, the label of the address pin.
inline constexpr Provider<QString> selectedFullAddressNameProvider{&search_address_detail::watchFullAddressName};

// The records of each level under the chosen code, read again when the code or the database changes. One
// entry per level, for the run: going back shows the level's last result at once.
inline constexpr FutureProvider<QList<std::shared_ptr<City>>> _addressCitiesListProvider{
    &search_address_detail::readCities};
inline constexpr FutureProvider<QList<std::shared_ptr<Town1>>> _addressTown1sListProvider{
    &search_address_detail::readTown1s};
inline constexpr FutureProvider<QList<std::shared_ptr<Town2>>> _addressTown2sListProvider{
    &search_address_detail::readTown2s};
// From the partition of the chosen prefecture; none outside "01"-"47".
inline constexpr FutureProvider<QList<std::shared_ptr<Block1Part>>> _addressBlock1sListProvider{
    &search_address_detail::readBlock1s};

// The prefectures of the dropdown, none while they load.
inline constexpr Provider<QList<std::shared_ptr<Prefecture>>> addressPrefecturesProvider{
    &search_address_detail::watchPrefectures};

namespace search_address_detail {
// The list of the current layer: empty while its records load or when their read failed.
struct AddressListing {
    AddressLayer layer = AddressLayer::cities;
    bool loading = true;
    AddressList list;

    bool operator==(const AddressListing &) const = default;
};
// What the view rebuilds on; a change re-centres the map on the searched point.
struct AddressRebuild {
    int prefectures = 0;
    std::array<QString, 4> codes;
    bool isNextLayer = true;
    QString fullName;
    AddressLayer layer = AddressLayer::cities;

    bool operator==(const AddressRebuild &) const = default;
};
} // namespace search_address_detail

using AddressListing = search_address_detail::AddressListing;

inline constexpr Provider<AddressListing> addressListingProvider{&search_address_detail::watchListing};
inline constexpr Provider<search_address_detail::AddressRebuild> _searchAddressRebuildProvider{
    &search_address_detail::watchRebuild};

// The index offsets of the list built last; every head -1 until a list is built, and for the blocks.
inline constexpr StateProvider<AddressIndexOffsets> _bottomIndexProvider{[](Ref) { return kNoAddressIndex; }};

// The walk's own state: whether the last step went down (the town2 skip goes on) or back (it goes up), and
// the points of the rows chosen on the way down.
struct SearchAddressState {
    bool isNextLayer = true;
    QList<std::pair<double, double>> latLonHistories;

    bool operator==(const SearchAddressState &) const = default;
};

// The walk through the address levels and its map moves. The only writer of the address selection.
class SearchAddressNotifier final : public Notifier<SearchAddressState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchAddressNotifier)

public:
    explicit SearchAddressNotifier(Ref ref);
    ~SearchAddressNotifier() override;

    // A row of the shown list: one level down (the blocks only select), and the map to the row's point.
    void tapRow(const AddressRow &row);
    // One level up; the map goes back to the row chosen for the list now shown.
    void back();
    // Starts again from the cities of that prefecture; the lower codes, the history and the pin stay.
    void choosePrefecture(const QString &code, const QString &name);
    // With no prefecture chosen and a user signed in: the base's, or 東京都, each of code and name on its own.
    void applyDefaultPrefecture();
    // After a town2 list is built: a lone nameless town2 is passed over, down or back as the last step went.
    void skipTown2(const AddressList &list);
    // Moves the map back to the searched point when the viewport has left it.
    void recentre();
    // Everything back to its defaults, the searched point included.
    void clear();

private:
    void display(double latitude, double longitude);

    Ref _ref;
};

inline constexpr NotifierProvider<SearchAddressNotifier> searchAddressNotifierProvider{};

} // namespace hv
