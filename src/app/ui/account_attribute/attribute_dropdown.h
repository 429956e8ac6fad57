#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QStackedLayout;

namespace hv {

// One box of the attribute form: the dropdown with its hint, a spinner while its list loads, or an empty
// place after its list failed. Only a user's pick is reported (refills and shown values are not).
class AttributeDropdown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttributeDropdown)

public:
    AttributeDropdown(const QString &key, const QString &hint, QWidget *parent = nullptr);
    ~AttributeDropdown() override;

    // The names offered, and the one shown (-1 for the hint).
    void showItems(const QStringList &names, int current);
    void showLoading();
    void showEmpty();
    [[nodiscard]] QComboBox *box() const { return _box; }

signals:
    void picked(int index);

private:
    QStackedLayout *_area;
    QComboBox *_box;
    QWidget *_loading;
    QWidget *_empty;
};

} // namespace hv
