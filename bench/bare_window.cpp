// Baseline for the start-up benchmark: one empty 1920x1080 window at (0, 0).
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.move(0, 0);
    window.resize(1920, 1080);
    window.show();
    return QApplication::exec();
}
