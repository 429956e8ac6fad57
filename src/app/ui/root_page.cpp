#include "ui/root_page.h"

namespace hv {

RootPage::RootPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rootPage"));
    setAutoFillBackground(true);
}

RootPage::~RootPage() = default;

} // namespace hv
