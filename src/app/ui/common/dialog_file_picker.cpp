#include "ui/common/dialog_file_picker.h"

#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

#include <qcoro/qcorosignal.h>

#include "ui/common/app_look_and_feel.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The name filter "PDF (*.pdf)"; the extensions are the program's own, never the user's.
QString nameFilter(const QString &filterName, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions) {
        patterns.append(u"*."_s + extension);
    }
    return filterName + u" ("_s + patterns.join(u' ') + u')';
}

// The file list's column of the files' change dates.
constexpr int kDialogFilePickerDateColumn = 3;

// The dialog's file list, with the dates written in the program's locale: Qt's file model writes them in the
// system's.
class AppLocaleDates final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kDialogFilePickerDateColumn) {
            return appLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

DialogFilePicker::DialogFilePicker(QWidget *parent) : _parent(parent) {}

QCoro::Task<std::optional<QString>> DialogFilePicker::pickOne(QString filterName, QStringList extensions)
{
    QWidget *parent = _parent ? _parent->window() : QApplication::activeWindow();
    const QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(nameFilter(filterName, extensions));
    dialog->setProxyModel(new AppLocaleDates(dialog));
    auto picked = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [picked](const QString &file) { *picked = file; });
    dialog->open();
    // finished comes after fileSelected on accept, and alone on reject. The dialog is deleted only after the
    // wait: the signal's awaiter resumes through the dialog, so deleting it on close would lose the wake-up.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return *picked;
}

} // namespace hv
