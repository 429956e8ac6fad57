#pragma once

#include <QLabel>

namespace hv {

// The title of a database loading dialog: bold, centred, plain text.
class LoadingTitle final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingTitle)

public:
    explicit LoadingTitle(const QString &text, QWidget *parent = nullptr);
    ~LoadingTitle() override;
};

} // namespace hv
