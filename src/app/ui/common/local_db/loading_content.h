#pragma once

#include <array>

#include <QWidget>

#include "model/entity/setup_local_db_state.h"

class QStackedLayout;

namespace hv {

class LoadingRow;

// The body of a database loading dialog for one SetupLocalDbState: the status icon (the check image
// "finishedCheckImage" once everything is loaded, a spinner before) and one LoadingRow per part of the
// data, left-aligned under it.
class LoadingContent final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingContent)

public:
    explicit LoadingContent(const SetupLocalDbState &state, QWidget *parent = nullptr);
    ~LoadingContent() override;

    const SetupLocalDbState &state() const { return _state; }
    void setState(const SetupLocalDbState &state);

private:
    SetupLocalDbState _state;
    QStackedLayout *_status;
    QWidget *_finished;
    QWidget *_spinner;
    std::array<LoadingRow *, 5> _rows{};
};

} // namespace hv
