#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace hv {

// The third-party components the program ships, each with its licence text, in the dark scheme: the list on
// the left, the chosen component's text on the right. "閉じる" closes the page's route.
class LicensePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LicensePage)

public:
    struct Component {
        QString name;
        QString licenseText;
    };

    explicit LicensePage(QWidget *parent = nullptr);
    ~LicensePage() override;

    // Every component with its text, read from the embedded licence files.
    static QList<Component> components();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace hv
