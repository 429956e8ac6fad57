// The system's file dialog as the forms use it: opened without a nested event loop, offering only the asked
// extensions, and answering the accepted file or nothing.
#include <optional>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "support/await_task.h"
#include "ui/common/dialog_file_picker.h"

using namespace Qt::StringLiterals;

class TestDialogFilePicker final : public QObject
{
    Q_OBJECT

private:
    // Polls the top-level widgets while the event loop runs, because the picker hands out no
    // pointer to its dialog. Gives null when none shows up in time, so the caller has to check.
    static QFileDialog *openDialog()
    {
        QFileDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor([&dialog] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *each = qobject_cast<QFileDialog *>(widget); each && each->isVisible()) {
                    dialog = each;
                }
            }
            return dialog != nullptr;
        });
        return shown ? dialog : nullptr;
    }

private slots:

    void answersTheAcceptedFileOrNothing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void answersTheAcceptedFileOrNothing()
    {
        QFETCH(bool, accept);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"a.pdf"_s);
        QFile file(path);
        // The file must really exist: the dialog is in ExistingFile mode and would not accept a
        // missing path.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        hv::DialogFilePicker picker;
        // The task is kept and not awaited yet; it finishes only once the dialog is answered,
        // which this same function does below.
        QCoro::Task<std::optional<QString>> picking = picker.pickOne(u"PDF"_s, {u"pdf"_s});
        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(), QStringList{u"PDF (*.pdf)"_s});
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        if (accept) {
            // As a user types the path and presses Open.
            dialog->selectFile(path);
            // QFileDialog::accept is protected, but as a slot it can be called by name through the
            // meta-object.
            QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        } else {
            dialog->reject();
        }
        // Either answer must finish the task: a cancelled dialog gives no value instead of an
        // empty path.
        const std::optional<QString> picked = hv::test::awaitTask(std::move(picking));
        QCOMPARE(picked, accept ? std::optional<QString>(path) : std::nullopt);
    }
};

QTEST_MAIN(TestDialogFilePicker)
#include "tst_dialog_file_picker.moc"
