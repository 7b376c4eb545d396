#ifndef INFILESREPLACE_H
#define INFILESREPLACE_H

#include <QSharedPointer>
#include <QString>

class DFile;
class MdiArea;
class Search;

// One file of an 'In files' or folder run: counts the engine's matches in the file's text, or
// replaces them and saves the file. A file open with unsaved changes is left alone; an open clean
// file is replaced in its document (one undo step in its editor) and saved from it, so that the
// editor stays in step.
class InFilesReplace
{
public:
    enum Skip { NotSkipped, NotText, UnsavedChanges, ReadFailed };

    struct Result
    {
        int count = 0; // matches, or replacements written
        bool saved = false;
        bool saveFailed = false; // the replacements are dropped and not counted
        Skip skipped = NotSkipped;
        QString error; // of a failed read or save
        QString scriptError; // the first replacement script that failed
    };

    static Result run(Search *search, const QSharedPointer<DFile> &file, MdiArea *mdiArea);
};

#endif // INFILESREPLACE_H
