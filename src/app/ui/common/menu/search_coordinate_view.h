#pragma once

#include <array>

#include <QWidget>

#include "state/provider_element.h"
#include "ui/common/menu/dms_field_box.h"
#include "ui/common/menu/search_coordinate_notifier.h"

class QLabel;

namespace hv {

class GradientButton;
class ProviderContainer;
class ToggleSwitch;

// A view of a coordinate entry: it builds after the gesture's writes (on show and when asked), as a frame
// would, and counts a press beside its focused digit box as a tap outside it.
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
    void scheduleBuild();
    virtual void build() = 0;
    // A tap into a digit box or outside it.
    virtual void touch() = 0;
    // Whether `focused` is one of the entry's digit boxes while they show.
    [[nodiscard]] virtual bool isDigitBox(const QWidget *focused) const = 0;

private:
    bool _buildQueued = false;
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
    void touch() override;
    [[nodiscard]] bool isDigitBox(const QWidget *focused) const override;

private:
    void wireBox(DmsFieldBox *box, CoordinateField field);
    void showFlags(const SearchCoordinateViewFlags &flags);
    SearchCoordinateNotifier &notifier() const;

    ProviderContainer &_container;
    DmsFieldBoxes _fields{};
    ToggleSwitch *_textMode = nullptr;
    GradientButton *_search = nullptr;
    ProviderSubscription _flags;
    ProviderSubscription _entry;
    ProviderSubscription _user;
};

} // namespace hv
