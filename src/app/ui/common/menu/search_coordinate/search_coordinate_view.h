#pragma once

#include <array>

#include <QWidget>

#include "state/provider_element.h"
#include "ui/common/menu/dms_field_box.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"

class QHBoxLayout;
class QLabel;

namespace hv {

class GradientButton;
class ProviderContainer;
class ToggleSwitch;

// A view of a coordinate entry: it builds after the gesture's writes (on show and when asked), as a frame
// would, counts a press beside its focused digit box as a tap outside it, and Tab or Shift+Tab on any of its
// parts as a check. It makes the parts every entry shows, wired to the entry's notifier (entry()): the
// "テキスト入力" switch, the degree, minute and second boxes of each axis, the longitude's title, and
// "リセット" beside "検索".
class CoordinateEntryView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoordinateEntryView)

public:
    ~CoordinateEntryView() override;

protected:
    explicit CoordinateEntryView(QWidget *parent = nullptr);

    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scheduleBuild();
    virtual void build() = 0;
    // The notifier of the entry.
    [[nodiscard]] virtual CoordinateEntryActions &entry() const = 0;
    // Whether `focused` is one of the entry's digit boxes while they show.
    [[nodiscard]] virtual bool isDigitBox(const QWidget *focused) const;

    [[nodiscard]] ToggleSwitch *textModeSwitch() const { return _textMode; }
    // The latitude's or the longitude's boxes.
    [[nodiscard]] QWidget *fieldRow(bool latitude);
    [[nodiscard]] static QLabel *longitudeTitle();
    // "リセット" and "検索", centred.
    [[nodiscard]] QHBoxLayout *buttonRow();
    // The switch's position and whether "検索" is offered.
    void showControls(bool textMode, bool searchEnabled);
    // The boxes as digit boxes or as dropdowns.
    void setBoxesTextEditMode(bool textMode);

private:
    void wireBox(DmsFieldBox *box, CoordinateField field);

    bool _buildQueued = false;
    bool _watchingKeys = false;
    DmsFieldBoxes _fields{};
    ToggleSwitch *_textMode;
    GradientButton *_search = nullptr;
};

// The search panel's "座標検索" tab: north latitude and east longitude in degrees, minutes and seconds, as
// dropdowns or, with "テキスト入力", as digit boxes; "検索" moves the map to the point and pins it. Holds the
// per-showing flags, so each opening starts with dropdowns and the search offered. A build (on show, when a
// part is replaced, on the mode switch and when the user changes) fills the default degrees and, after the
// frame, brings the map back to the searched point; typing and panning do not.
class SearchCoordinateView final : public CoordinateEntryView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchCoordinateView)

public:
    explicit SearchCoordinateView(ProviderContainer &container, QWidget *parent = nullptr);
    ~SearchCoordinateView() override;

protected:
    void build() override;
    [[nodiscard]] CoordinateEntryActions &entry() const override;

private:
    [[nodiscard]] SearchCoordinateNotifier &notifier() const;

    ProviderContainer &_container;
    ProviderSubscription _flags;
    ProviderSubscription _entry;
    ProviderSubscription _user;
};

} // namespace hv
