// Fair baseline for the start-up benchmark: what any first screen of the program must do before it can be the
// right one. It reads one secret from the program's keychain service (the token, as the program does) and shows
// one 1920x1080 window at (0, 0) with one regular and one bold line of Japanese text in the program's face. The
// faces are opened while the keychain answers; the window shows once the read is done, found or not.
#include <cstdio>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <qt6keychain/keychain.h>

#include "common/constant/preference_key.h"
#include "common/constant/storage_names.h"

using namespace Qt::StringLiterals;

namespace {

QLabel *line(const QString &text, QFont::Weight weight)
{
    QFont font(u"Noto Sans CJK JP"_s);
    font.setPixelSize(16);
    font.setWeight(weight);
    auto *label = new QLabel(text);
    label->setFont(font);
    // Opens the face now rather than when the window is first laid out.
    (void)QFontMetrics(font).horizontalAdvance(text);
    return label;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;

    auto *read = new QKeychain::ReadPasswordJob(hv::kAppStorageName.toString(), &application);
    read->setKey(hv::PreferenceKey::kSecureAccessToken.toString());
    read->setInsecureFallback(false);
    QObject::connect(read, &QKeychain::Job::finished, &window, [&window](QKeychain::Job *job) {
        // A keychain that failed would make the baseline cheaper than a real read: no figure then.
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
            std::fprintf(stderr, "keychain_window: the keychain read failed: %s\n", qUtf8Printable(job->errorString()));
            QCoreApplication::exit(1);
            return;
        }
        window.show();
    });
    read->start();

    window.move(0, 0);
    window.resize(1920, 1080);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(line(u"ヘリコプターの動態を地図に表示します"_s, QFont::Normal));
    layout->addWidget(line(u"ログイン"_s, QFont::Bold));
    return QApplication::exec();
}
