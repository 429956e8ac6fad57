#pragma once

#include <QWidget>

class QLabel;

namespace hv {

// One line of a database loading dialog: a check mark, shown once its data is loaded, then the label. The
// check keeps its place while hidden, so the labels of all rows line up. The check carries `checkKey` as
// its objectName.
class LoadingRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingRow)

public:
    LoadingRow(const QString &label, bool isLoaded, const QString &checkKey, QWidget *parent = nullptr);
    ~LoadingRow() override;

    bool isLoaded() const { return _loaded; }
    void setLoaded(bool loaded);

    // The check image ("asset/image/check_circle.png"), `side` logical pixels square, drawn from the image at
    // the screen's pixel ratio so that it stays sharp.
    static QLabel *checkImage(int side);

private:
    QLabel *_check;
    bool _loaded = false;
};

} // namespace hv
