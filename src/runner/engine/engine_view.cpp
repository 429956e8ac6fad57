/*
 * Holds one root widget at a time, stretched over the whole view without margins, and passes the
 * view's keyboard focus on to it.
 */
#include "engine/engine_view.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EngineView::EngineView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"engineView"_s);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

EngineView::~EngineView() = default;

void EngineView::setRootView(QWidget *root)
{
    // Setting the current root again must end here, or the delete below would destroy the very
    // widget being set.
    if (root == _root) {
        return;
    }
    delete _root;
    _root = root;
    if (_root) {
        layout()->addWidget(_root);
        setFocusProxy(_root);
    }
}

QWidget *EngineView::rootView() const
{
    return _root;
}
