#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QWidget>

#include "model/entity/api_flight_memo.h"
#include "model/entity/destination.h"
#include "model/entity/location.h"
#include "state/provider_element.h"

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace hv {

class ProviderContainer;

// The date and base of today's memo with "編集" (cs online), or in edit mode "キャンセル" and "保存" (the
// latter only online).
class FlightMemoEditHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoEditHeader)

public:
    // `beforeAction` runs first in every button: the remark field hands over what it holds.
    FlightMemoEditHeader(ProviderContainer &container, std::function<void()> beforeAction, QWidget *parent = nullptr);
    ~FlightMemoEditHeader() override;
};

// Today's memo: the header, the remark and the base row pinned over the scrolling chain of its entries.
// Shows nothing when today's memo cannot be made.
class FlightMemoEditPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoEditPage)

public:
    explicit FlightMemoEditPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~FlightMemoEditPage() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the parts were last built from. A part is built again only when what it shows changed: the remark
    // is written when the field loses its focus, as a button of the page is pressed, and a rebuild of that
    // button under the press would swallow its click.
    struct Built final {
        bool editing = false;
        bool allowed = false;
        std::shared_ptr<Location> base;
        std::optional<qsizetype> pick;
        QList<Destination> destinations;
    };

    void buildContent();
    void refresh();
    void buildHeader();
    void buildEntries(const ApiFlightMemo &memo, const Location &base, bool editing,
                      std::optional<qsizetype> editingIndex);
    void writeRemark();

    ProviderContainer &_container;
    std::vector<ProviderSubscription> _listening;
    QVBoxLayout *_column;
    // Made with the first memo; hidden while there is none.
    QWidget *_content = nullptr;
    QVBoxLayout *_header = nullptr;
    QPlainTextEdit *_remark = nullptr;
    QVBoxLayout *_baseRow = nullptr;
    QScrollArea *_scroll = nullptr;
    std::optional<Built> _built;
};

} // namespace hv
