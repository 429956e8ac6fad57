#include "engine/engine_view.h"

#include <QVBoxLayout>

EngineView::EngineView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("engineView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

EngineView::~EngineView() = default;

void EngineView::setRootView(QWidget *root)
{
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
