// Hands its root view over some time after the entry returned.
#include <QTimer>
#include <QWidget>

#include <hovanta/app_entry.h>

using namespace Qt::StringLiterals;

extern "C" HOVANTA_APP_EXPORT void hovanta_app_entry(const HovantaAppHost *host)
{
    void *engine = host->engine;
    auto setRootView = host->setRootView;
    QTimer::singleShot(300, [engine, setRootView] {
        auto *root = new QWidget;
        root->setObjectName(u"lateRoot"_s);
        setRootView(engine, root);
    });
}
