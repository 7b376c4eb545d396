#ifndef RUNQUESTIONS_H
#define RUNQUESTIONS_H

#include "search/scopefiles.h"

#include <QMessageBox>
#include <QString>
#include <QVector>

class QWidget;

// The boxes of the search runs that change files on disk, over the owner and titled with its
// window title: the confirmations before the run and the refusal of a missing folder.
class RunQuestions
{
public:
    // A box with Ok and Cancel.
    static QMessageBox::StandardButton ask(QWidget *owner, QMessageBox::Icon icon, const QString &text,
                                           QMessageBox::StandardButton byDefault);
    // Before a replace in a model's files with 'In files': the question whether to go on, then the
    // files outside the model's folder and root path (a received deck's INCLUDE paths may reach
    // anywhere), named in a second question. True to go on.
    static bool confirmInFilesReplace(QWidget *owner, const QVector<ScopeFiles::Entry> &entries);
    // The folder of a folder run: a warning when it is empty or missing; false then.
    static bool folderExists(QWidget *owner, const QString &folder);
    // Before a replace in a folder's files: true to go on.
    static bool confirmFolderReplace(QWidget *owner);
};

#endif // RUNQUESTIONS_H
