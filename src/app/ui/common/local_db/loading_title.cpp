/*
 * Makes a centred label in the shared title style, with markup characters in the text shown as
 * typed.
 */
#include "ui/common/local_db/loading_title.h"

#include "ui/common/app_style.h"

namespace hv {

LoadingTitle::LoadingTitle(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    AppStyle::kTitle.apply(this);
}

LoadingTitle::~LoadingTitle() = default;

} // namespace hv
