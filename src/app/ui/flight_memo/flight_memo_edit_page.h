#pragma once

#include <functional>
#include <vector>

#include <QWidget>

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
    void buildContent();
    void refresh();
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
};

} // namespace hv
