#pragma once

#include <QString>
#include <QWidget>

#include "ui/common/kit/async_value_binding.h"

class QStackedLayout;

namespace hv {

// The pages a widget bound to an AsyncValue switches between, as its AsyncValueBinding tells: a centred spinner
// while the value loads, an empty page after a failure (the binding tells the failure by its policy: the retry
// dialog, a log line, the owner's handler), and the content once the value stands. The three share one place,
// so nothing around them moves.
//
//   auto *pages = new StatePages(list);
//   pages->follow(binding);
//   binding->bind(container, provider, [list](const QList<...> &all) { list->fill(all); });
class StatePages final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatePages)

public:
    using Page = AsyncValueBinding::Shown;

    // Owns `content` and shows it until a page is asked for.
    explicit StatePages(QWidget *content, QWidget *parent = nullptr);
    ~StatePages() override;

    // Shows the binding's pages from now on; it takes the binding's onShown, and tells each page as bindingShown.
    void follow(AsyncValueBinding *binding);
    // Whether the binding's spinner and failure pages show: a widget that offers something else than the bound
    // value for a while keeps its content meanwhile, and takes the binding's page back when it follows again.
    void setFollowing(bool following);
    void showPage(Page page);
    [[nodiscard]] Page page() const { return _page; }
    [[nodiscard]] QWidget *content() const { return _content; }
    // The objectNames of the spinner's and the failure's pages.
    void setPageNames(const QString &loading, const QString &failure);

signals:
    // Each page the followed binding tells, followed or not; the content's after its value was handed over.
    void bindingShown(hv::AsyncValueBinding::Shown shown);

private:
    QStackedLayout *_stack;
    QWidget *_loading;
    QWidget *_failure;
    QWidget *_content;
    Page _page = Page::content;
    // The binding's last page; the content until it tells one.
    Page _bound = Page::content;
    bool _following = true;
};

} // namespace hv
