/*
 * Stacks a spinner, an empty failure page and the content, and switches between them as a binding
 * reports its state. The last reported state is kept apart from the page on show, so following can
 * pause and resume without losing it.
 */
#include "ui/common/kit/state_pages.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/common/circular_progress_indicator.h"

namespace hv {

StatePages::StatePages(QWidget *content, QWidget *parent)
    : QWidget(parent), _stack(new QStackedLayout(this)), _loading(new QWidget), _failure(new QWidget), _content(content)
{
    auto *spinner = new QVBoxLayout(_loading);
    spinner->setContentsMargins(0, 0, 0, 0);
    spinner->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    _stack->addWidget(_loading);
    _stack->addWidget(_failure);
    _stack->addWidget(_content);
    // A stacked layout makes the first widget added current, which would be the spinner.
    _stack->setCurrentWidget(_content);
}

StatePages::~StatePages() = default;

void StatePages::follow(AsyncValueBinding *binding)
{
    binding->onShown([this](AsyncValueBinding::Shown shown) {
        // Recorded even while not following, so that setFollowing(true) can go straight to the
        // current state.
        _bound = shown;
        if (_following) {
            showPage(shown);
        }
        emit bindingShown(shown);
    });
}

void StatePages::setFollowing(bool following)
{
    _following = following;
    // Pausing during a load shows the content at once; resuming brings back whatever the binding
    // reported last.
    showPage(following ? _bound : Page::content);
}

void StatePages::showPage(Page page)
{
    _page = page;
    switch (page) {
    case Page::loading:
        _stack->setCurrentWidget(_loading);
        break;
    case Page::failure:
        _stack->setCurrentWidget(_failure);
        break;
    case Page::content:
        _stack->setCurrentWidget(_content);
        break;
    }
}

void StatePages::setPageNames(const QString &loading, const QString &failure)
{
    _loading->setObjectName(loading);
    _failure->setObjectName(failure);
}

} // namespace hv
