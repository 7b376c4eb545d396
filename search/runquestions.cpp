/*
 * Shows the modal boxes of a run and turns their answers into a yes or no. Both replace
 * confirmations go through ask() with Cancel as the default button, so that Return alone does not
 * start a change that cannot be undone, and nothing but Ok counts as consent. The texts are looked
 * up in the translation context "RunProgress", so their translations must stay filed under that
 * name.
 */
#include "search/runquestions.h"

#include "core/file/dfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

QMessageBox::StandardButton RunQuestions::ask(QWidget *owner, QMessageBox::Icon icon, const QString &text,
                                              QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, owner->windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel, owner);
    box.setDefaultButton(byDefault);
    // Escape or closing the box returns Cancel, as that is the box's reject button.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool RunQuestions::confirmInFilesReplace(QWidget *owner, const QVector<ScopeFiles::Entry> &entries)
{
    const QString question = QCoreApplication::translate(
        "RunProgress",
        "With the 'In files' option set, INCLUDE files will not be opened and all occurrences will be "
        "replaced directly in the files.\nThis is faster, BUT IT CANNOT BE UNDONE!\n\nOK to continue?");
    if (ask(owner, QMessageBox::Information, question, QMessageBox::Cancel) != QMessageBox::Ok)
        return false;
    QStringList outside;
    for (const ScopeFiles::Entry &entry : entries) {
        if (entry.outsideRoot)
            outside << QDir::toNativeSeparators(entry.file->path());
    }
    // Without a file outside, the first answer is enough.
    if (outside.isEmpty())
        return true;
    const QString text = QCoreApplication::translate(
        "RunProgress", "These files lie outside the model's folder and would also be changed:\n%1\n\nOK to continue?");
    // The paths go in by a single arg() call, so a "%1" inside a path is not replaced in turn.
    return ask(owner, QMessageBox::Information, text.arg(outside.join(QLatin1Char('\n'))), QMessageBox::Cancel)
        == QMessageBox::Ok;
}

bool RunQuestions::folderExists(QWidget *owner, const QString &folder)
{
    // Emptiness is tested first: QDir takes an empty path for the working directory, which would
    // pass as existing.
    if (!folder.isEmpty() && QDir(folder).exists())
        return true;
    QMessageBox box(QMessageBox::Warning, owner->windowTitle(),
                    QCoreApplication::translate("RunProgress", "Specified search folder does not exist!"),
                    QMessageBox::Ok, owner);
    if (folder.isEmpty())
        box.setInformativeText(
            QCoreApplication::translate("RunProgress", "No folder is given: choose one in the scope's Folder field."));
    box.exec();
    return false;
}

bool RunQuestions::confirmFolderReplace(QWidget *owner)
{
    const QString question = QCoreApplication::translate(
        "RunProgress",
        "This will replace all occurrences directly in the files within the folder\nTHIS CANNOT BE "
        "UNDONE!\n\nOK to continue?");
    return ask(owner, QMessageBox::Information, question, QMessageBox::Cancel) == QMessageBox::Ok;
}
