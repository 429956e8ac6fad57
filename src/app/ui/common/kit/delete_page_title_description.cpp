/*
 * Stacks the centred heading texts of a delete confirmation, each label named so that it can be
 * found by its objectName.
 */
#include "ui/common/kit/delete_page_title_description.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/common/app_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QLabel *centredText(const QString &text, const TextStyle &style, const QString &name)
{
    QLabel *label = style.label(text, Qt::AlignCenter);
    label->setObjectName(name);
    return label;
}

} // namespace

DeletePageTitleDescription::DeletePageTitleDescription(const QString &title, const QString &description,
                                                       const std::optional<QString> &warning, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(centredText(title, AppStyle::kTitle, u"title"_s));
    column->addWidget(centredText(description, AppStyle::kBody, u"description"_s));
    // Only the presence of the optional counts: std::nullopt creates no label at all, so the
    // column keeps no gap for it, while a present but empty string still adds one.
    if (warning) {
        column->addWidget(centredText(*warning, AppStyle::kWarning, u"warning"_s));
    }
}

DeletePageTitleDescription::~DeletePageTitleDescription() = default;

} // namespace hv
