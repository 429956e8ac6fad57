#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "ui/rendezvous_point/rendezvous_point_form_column.h"

class QComboBox;
class QLabel;
class QStackedLayout;

namespace hv {

class AsyncValueBinding;

// The rendezvous-point form's centre column: the GPS number beside the map page, with the red note of a
// refused GPS number under them, the reading, the latitude, the precautions, ADIZ beside the register date, the
// fire headquarters and the radio call name. The fire-headquarters dropdown follows the list of the form's
// prefecture, a spinner in its place while it loads; it starts with an empty entry, and shows a stored name the
// list lacks as one more item.
class RendezvousPointFormCentreColumn final : public RendezvousPointFormColumn
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointFormCentreColumn)

public:
    explicit RendezvousPointFormCentreColumn(ProviderContainer &container, QWidget *parent = nullptr);
    ~RendezvousPointFormCentreColumn() override;

protected:
    void refresh() override;

private:
    QWidget *fireHeadquartersField();
    void showFireHeadquarters();
    void followFireHeadquarters();

    QLabel *_duplicated = nullptr;
    QComboBox *_fireHeadquarters = nullptr;
    QStackedLayout *_fireHeadquartersStack = nullptr;
    QStringList _fireHeadquartersNames;
    std::optional<QString> _fireHeadquartersPrefecture;
    // The bound list of the chosen prefecture, its names and whether it loads.
    QPointer<AsyncValueBinding> _fireHeadquartersList;
    QStringList _fireHeadquartersLoaded;
    bool _fireHeadquartersLoading = false;
};

} // namespace hv
