/*
 * Builds the dropdown fields of the rendezvous point form, each showing one value of the editing
 * notifier and writing picks back to it. The base class connects the combo box to chosen() and the
 * form's changes to refresh(), and the subclasses translate between an index and a value. Data
 * thus runs in a circle: a pick goes to the form, and the form's change brings the field up to
 * date. Fields over a fixed list must be filled before start(), which does the first refresh;
 * prefecture and city rebuild their entries in each refresh.
 */
#include "ui/rendezvous_point/rendezvous_point_select_fields.h"

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/constant/adiz.h"
#include "common/constant/rendezvous_point_bubble_background_color.h"
#include "common/constant/rendezvous_point_status.h"
#include "common/constant/rendezvous_point_type.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpSelectFieldsFieldHeight = 48;
constexpr int kSwatchSize = 20;
constexpr QColor kSwatchRing = AppStyle::kThemeDisabled;
constexpr TextStyle kNote{12, QFont::Normal, AppStyle::kThemeDisabled};
// The kind's note starts where the dropdown's value does (its padding), a little above the box's bottom.
constexpr int kTypeNoteInset = 12;
constexpr int kTypeNoteBottom = 4;

// A circle of the colour inside a thin grey ring.
QIcon swatch(QRgb colour)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    // A new pixmap has undefined contents, so without this the corners around the circle could
    // show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kSwatchRing, 1));
    // fromRgba keeps the alpha of the value, which the plain QColor constructor for a QRgb
    // ignores.
    painter.setBrush(QColor::fromRgba(colour));
    // The outline runs from 0.5 to 19.5 and the pen adds half a pixel on each side, so the ring
    // fills 0 to 20 exactly and isn't cut off at the edge.
    painter.drawEllipse(QRectF(0.5, 0.5, kSwatchSize - 1, kSwatchSize - 1));
    return QIcon(pixmap);
}

// A field over a fixed list: status, kind, ADIZ, colour.
template <class Value>
class FixedSelectField final : public RendezvousPointSelectField
{
public:
    using Read = std::function<Value(const EditingRendezvousPointEntity &)>;
    using Write = std::function<void(EditingRendezvousPointNotifier &, Value)>;

    // The position in `values` is the only link to the entries, so the caller must add one entry
    // per value to box() in the same order, and only then call start().
    FixedSelectField(ProviderContainer &container, const QString &key, QList<Value> values, Read read, Write write)
        : RendezvousPointSelectField(container, key, QString(), nullptr), _values(std::move(values)),
          _read(std::move(read)), _write(std::move(write))
    {}

    QComboBox *box() const { return _dropdown; }
    void start() { listenToForm(); }
    // Runs after each showing of the state.
    void setAfterRefresh(std::function<void()> after) { _afterRefresh = std::move(after); }

protected:
    void refresh() override
    {
        // Keeps the change of index made here from reaching listeners of the combo box's signals
        // as if it were a pick.
        const QSignalBlocker blocker(_dropdown);
        // A value not offered (a disabled status) shows nothing.
        _dropdown->setCurrentIndex(static_cast<int>(_values.indexOf(_read(form().state()))));
        if (_afterRefresh) {
            _afterRefresh();
        }
    }
    void chosen(int index) override
    {
        // Guards the lookup, since an index of -1 or one past the values has nothing to write.
        if (index >= 0 && index < _values.size()) {
            _write(form(), _values.at(index));
        }
    }

private:
    QList<Value> _values;
    Read _read;
    Write _write;
    std::function<void()> _afterRefresh;
};

// Refreshes on two sources, the prefecture list and the form, because either can change first: a
// code set before the list has arrived gets its selection once the list does.
class PrefectureField final : public RendezvousPointSelectField
{
public:
    explicit PrefectureField(ProviderContainer &container)
        : RendezvousPointSelectField(container, u"prefectureDropdown"_s, u"都道府県"_s, nullptr)
    {
        _list =
            container.listen(rendezvousPointFormPrefecturesProvider, [this](const auto &, const auto &) { refresh(); });
        listenToForm();
    }

protected:
    void refresh() override
    {
        // Kept as a member so that chosen() looks an index up in the same list the labels were
        // made from.
        _prefectures = container().read(rendezvousPointFormPrefecturesProvider);
        const std::optional<QString> code = form().state().prefectureCode;
        QStringList labels;
        int current = -1;
        for (const auto &prefecture : _prefectures) {
            // The size of `labels` before the append is the index this entry is about to get. The
            // first match wins if a code occurs twice; without a match `current` stays -1.
            if (current < 0 && code == prefecture->prefectureCode) {
                current = static_cast<int>(labels.size());
            }
            labels << prefecture->prefectureName;
        }
        FormDialog::setItems(_dropdown, labels, current);
    }
    void chosen(int index) override
    {
        if (index >= 0 && index < _prefectures.size()) {
            form().onPrefectureChanged(*_prefectures.at(index));
        }
    }

private:
    QList<std::shared_ptr<Prefecture>> _prefectures;
    ProviderSubscription _list;
};

// Offers the cities of the form's prefecture, so its list subscription has to move whenever that
// prefecture changes. Without a prefecture it listens to no list and offers nothing.
class CityField final : public RendezvousPointSelectField
{
public:
    explicit CityField(ProviderContainer &container)
        : RendezvousPointSelectField(container, u"cityDropdown"_s, u"市区町村"_s, nullptr)
    {
        listenToForm();
    }

protected:
    void refresh() override
    {
        const std::optional<QString> prefecture = form().state().prefectureCode;
        // Other form changes also end up here, and the comparison keeps them from subscribing
        // again. `_watched` is set before listening, so a refresh started from within listen()
        // would find it up to date.
        if (prefecture != _watched) {
            _watched = prefecture;
            _list = prefecture ? container().listen(rendezvousPointFormCitiesProvider(*prefecture),
                                                    [this](const auto &, const auto &) { refresh(); })
                               : ProviderSubscription();
        }
        // A list without a value yet counts as empty. The sorted result is what gets stored, since
        // chosen() needs the order the user sees.
        _cities = prefecture ? sortedCities(container()
                                                .read(rendezvousPointFormCitiesProvider(*prefecture))
                                                .value_or(QList<std::shared_ptr<City>>()))
                             : QList<std::shared_ptr<City>>();
        const std::optional<QString> code = form().state().cityCode;
        QStringList labels;
        int current = -1;
        for (const auto &city : _cities) {
            // An unset code equals no city, so nothing is selected.
            if (current < 0 && code == city->cityCode) {
                current = static_cast<int>(labels.size());
            }
            labels << cityLabel(*city);
        }
        FormDialog::setItems(_dropdown, labels, current);
    }
    void chosen(int index) override
    {
        if (index >= 0 && index < _cities.size()) {
            form().onCityChanged(*_cities.at(index));
        }
    }

private:
    std::optional<QString> _watched;
    QList<std::shared_ptr<City>> _cities;
    ProviderSubscription _list;
};

} // namespace

// Orders by reading followed by code, so cities with the same reading are ordered by code: あ with
// 1 comes before あ with 2. The comparison goes by character values, not by locale, and a city
// without a reading is placed by its code alone. The list is taken by value, which leaves the
// caller's order untouched.
QList<std::shared_ptr<City>> sortedCities(QList<std::shared_ptr<City>> cities)
{
    std::stable_sort(cities.begin(), cities.end(), [](const auto &a, const auto &b) {
        return QString::compare(a->cityNameRuby.value_or(QString()) + a->cityCode,
                                b->cityNameRuby.value_or(QString()) + b->cityCode) < 0;
    });
    return cities;
}

// A name 札幌市 with the reading さっぽろし becomes "札幌市 （さっぽろし）"; a missing or empty reading gives the
// bare name, without brackets.
QString cityLabel(const City &city)
{
    const QString ruby = city.cityNameRuby.value_or(QString());
    return ruby.isEmpty() ? city.cityName : city.cityName + u" （"_s + ruby + u"）"_s;
}

RendezvousPointSelectField::RendezvousPointSelectField(ProviderContainer &container, const QString &key,
                                                       const QString &hint, QWidget *parent)
    : QWidget(parent), _dropdown(FormDialog::dropdown(hint)), _container(container)
{
    _dropdown->setObjectName(key);
    _dropdown->setFixedHeight(kRpSelectFieldsFieldHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_dropdown);
    // `activated` is emitted for the user's picks only, not when refresh() sets the index, so
    // showing a value never writes it back. It also fires when the current entry is picked again.
    connect(_dropdown, &QComboBox::activated, this, [this](int index) { chosen(index); });
}

RendezvousPointSelectField::~RendezvousPointSelectField() = default;

EditingRendezvousPointNotifier &RendezvousPointSelectField::form() const
{
    return _container.notifier(editingRendezvousPointProvider);
}

// Calls the virtual refresh(), so it belongs in the subclass's constructor or later. In the base
// constructor the subclass's override and members wouldn't exist yet.
void RendezvousPointSelectField::listenToForm()
{
    _form = _container.listen(editingRendezvousPointProvider, [this](const auto &, const auto &) { refresh(); });
    refresh();
}

// Like the other factories below, returns a field without a parent; the caller has to put it in a
// layout or own it.
RendezvousPointSelectField *selectPrefectureField(ProviderContainer &container)
{
    return new PrefectureField(container);
}

RendezvousPointSelectField *selectCityField(ProviderContainer &container)
{
    return new CityField(container);
}

RendezvousPointSelectField *selectStatusField(ProviderContainer &container)
{
    using S = RendezvousPointStatus;
    // The values and the labels added below pair up by position: index 1 is S::suspend and 一時停止.
    // Reordering one list alone would store the wrong status.
    auto *field = new FixedSelectField<S>(
        container, u"statusDropdown"_s, {S::enabled, S::suspend},
        [](const EditingRendezvousPointEntity &s) { return s.rendezvousPointStatus; },
        [](EditingRendezvousPointNotifier &form, S value) { form.onStatusChanged(value); });
    {
        // An empty combo box can select its first entry by itself when filled, and would signal
        // that. The inner scope lifts the block again before the field starts.
        const QSignalBlocker blocker(field->box());
        field->box()->addItems({u"有効"_s, u"一時停止"_s});
    }
    field->start();
    return field;
}

RendezvousPointSelectField *selectTypeField(ProviderContainer &container)
{
    using T = RendezvousPointType;
    auto *field = new FixedSelectField<T>(
        container, u"typeDropdown"_s, {T::none, T::hospital, T::highway},
        [](const EditingRendezvousPointEntity &s) { return s.rendezvousPointType; },
        [](EditingRendezvousPointNotifier &form, T value) { form.onTypeChanged(value); });
    {
        const QSignalBlocker blocker(field->box());
        // The blank first entry stands for T::none, so picking it takes a chosen kind back.
        field->box()->addItems({QString(), u"医療機関RP"_s, u"高速道路RP"_s});
    }
    // The note sits in the dropdown's box, under where its value shows (empty while it shows), and lets clicks
    // through to the box.
    QLabel *note = kNote.label(u"RP種別を選択してください"_s);
    note->setObjectName(u"typeNote"_s);
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    note->setContentsMargins(kTypeNoteInset, 0, 0, kTypeNoteBottom);
    if (auto *inBox = qobject_cast<QBoxLayout *>(field->box()->layout())) {
        inBox->insertWidget(0, note, 0, Qt::AlignLeft | Qt::AlignBottom);
    }
    // The container is captured by reference in a callback the field keeps, so it must outlive the
    // field.
    const auto showNote = [note, &container] {
        note->setVisible(container.read(editingRendezvousPointProvider).rendezvousPointType == T::none);
    };
    // The note follows the form's kind.
    field->setAfterRefresh(showNote);
    // Comes after setAfterRefresh, because the first refresh happens in here and must already set
    // the note's visibility.
    field->start();
    return field;
}

RendezvousPointSelectField *selectAdizField(ProviderContainer &container)
{
    auto *field = new FixedSelectField<Adiz>(
        container, u"adizDropdown"_s, {Adiz::N, Adiz::Y}, [](const EditingRendezvousPointEntity &s) { return s.adiz; },
        [](EditingRendezvousPointNotifier &form, Adiz value) { form.onAdizChanged(value); });
    {
        const QSignalBlocker blocker(field->box());
        field->box()->addItems({u"N"_s, u"Y"_s});
    }
    field->start();
    return field;
}

RendezvousPointSelectField *selectBubbleBackgroundColorField(ProviderContainer &container)
{
    using C = RendezvousPointBubbleBackgroundColor;
    // Taken from the enum's table and used for both the values and the entries below, so the two
    // can't get out of step, and a colour added to the table is offered without a change here.
    QList<C> colours;
    for (const auto &entry : enumTable(C{})) {
        colours << entry.value;
    }
    auto *field = new FixedSelectField<C>(
        container, u"bubbleBackgroundColorDropdown"_s, colours,
        [](const EditingRendezvousPointEntity &s) { return s.rendezvousPointBubbleBackgroundColor; },
        [](EditingRendezvousPointNotifier &form, C value) { form.onBubbleBackgroundColorChanged(value); });
    {
        const QSignalBlocker blocker(field->box());
        // Matches the size the swatches are drawn at, so they are not scaled down to the style's
        // default icon size.
        field->box()->setIconSize(QSize(kSwatchSize, kSwatchSize));
        for (const C colour : colours) {
            field->box()->addItem(swatch(color(colour)), label(colour).toString());
        }
    }
    field->start();
    return field;
}

} // namespace hv
