/*
 * Goes through the copies left for a path with one modal question each, and carries out the answer
 * before asking about the next. Restoring and deleting are done here, and a failure is reported
 * without ending the loop; copies to be opened are only collected for the caller.
 */
#include "editor/interruptedsavequestion.h"

#include "core/previouscontents.h"
#include "core/safesave.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

QStringList InterruptedSaveQuestion::ask(QWidget *parent, const QString &title, const QString &path, bool *restored)
{
    *restored = false;
    QStringList toOpen;
    for (const QString &copy : PreviousContents::leftFor(path)) {
        QMessageBox box(
            QMessageBox::Warning, title,
            tr("An interrupted save left the previous contents in '%1'.").arg(QDir::toNativeSeparators(copy)),
            QMessageBox::NoButton, parent);
        box.setInformativeText(tr("File: '%1'").arg(QDir::toNativeSeparators(path)));
        QPushButton *open = box.addButton(tr("Open"), QMessageBox::AcceptRole);
        QPushButton *restore = box.addButton(tr("Restore"), QMessageBox::DestructiveRole);
        QPushButton *remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
        box.setDefaultButton(open);
        // Escape or closing the box counts as Open, the one answer that changes nothing on disk.
        box.setEscapeButton(open);
        box.exec();
        QString error;
        if (box.clickedButton() == restore) {
            // One success is enough: a later failed restore does not reset the flag. A copy that
            // could not be restored is not added to those to open.
            if (SafeSave::restoreCopy(copy, path, &error) == SafeSave::Saved) {
                *restored = true;
            } else {
                QMessageBox::warning(parent, title,
                                     tr("Error restoring '%1' from '%2':\n%3")
                                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy), error));
            }
        } else if (box.clickedButton() == remove) {
            QFile file(copy);
            if (!file.remove()) {
                QMessageBox::warning(
                    parent, title,
                    tr("Error deleting '%1':\n%2").arg(QDir::toNativeSeparators(copy), file.errorString()));
            }
        } else {
            toOpen << copy;
        }
    }
    return toOpen;
}
