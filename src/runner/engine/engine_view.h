#pragma once

#include <QWidget>

// The widget the application fills with its root view.
class EngineView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineView)

public:
    explicit EngineView(QWidget *parent = nullptr);
    ~EngineView() override;

    void setRootView(QWidget *root);
    QWidget *rootView() const;

private:
    QWidget *_root = nullptr;
};
