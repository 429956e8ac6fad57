// Information line of the start-up benchmark: one 1920x1080 window at (0, 0) showing one line of Japanese text in
// the program's face, the least any Japanese screen has to load and draw. It reads no keychain, so it is not the
// baseline (keychain_window.cpp is).
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.move(0, 0);
    window.resize(1920, 1080);
    auto *layout = new QVBoxLayout(&window);
    auto *line = new QLabel(u"ヘリコプターの動態を地図に表示します"_s);
    QFont font(u"Noto Sans CJK JP"_s);
    font.setPixelSize(16);
    line->setFont(font);
    layout->addWidget(line);
    window.show();
    return QApplication::exec();
}
