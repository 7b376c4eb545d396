#ifndef INFILESREPLACE_H
#define INFILESREPLACE_H

#include "core/file/saverequest.h"

#include <QSharedPointer>
#include <QString>

class DFile;
class MdiArea;
class Search;

// One file of an 'In files' or folder run: counts the engine's matches in the file's text, or
// replaces them and saves the file as the editor's save does (SaveRequest: its questions through the
// asker given, or none in runs that cannot ask). A file open with unsaved changes is left alone; an
// open clean file is replaced in its document (one undo step per expression, through its editor
// when it has a sub-window) and saved from it, so that the editor stays in step; when its save is
// declined the replacements are undone again. An open clean file that changed on disk is read
// again first (OpenDocuments::refreshClean).
//
// A run of one expression is run(); a run of several expressions over the file (batch search) is
// check(), then apply() once per expression set into the engine, then save().
class InFilesReplace
{
public:
    enum Skip { NotSkipped, NotText, UnsavedChanges, ReadFailed };

    struct Result
    {
        int count = 0; // matches, or replacements written
        bool saved = false;
        bool saveFailed = false; // the replacements are dropped and not counted
        bool canceled = false; // the user cancelled the run at a save question
        Skip skipped = NotSkipped;
        QString error; // of a failed read or save
        QString scriptError; // the first replacement script that failed
        QString limitError; // the first report of matching that stopped at a limit of the library
    };

    // Counting reads the text on disk, or with preferDocument the open document's text.
    InFilesReplace(Search *search, const QSharedPointer<DFile> &file, MdiArea *mdiArea, bool preferDocument = false,
                   SaveRequest::Ask ask = SaveRequest::Ask());

    // Whether the file is left alone, and why; reads its text when it is needed and not read yet.
    // Asked once; later calls give the same answer.
    Skip check();
    // The engine's current expression over the file: the matches, or the replacements made in the
    // text held in memory (the file's text, or its open document).
    int apply();
    // Saves a replacing run that changed the file; false when the save failed, its changes dropped.
    bool save();
    const Result &result() const { return outcome; }

    static Result run(Search *search, const QSharedPointer<DFile> &file, MdiArea *mdiArea,
                      SaveRequest::Ask ask = SaveRequest::Ask());

private:
    Search *search;
    QSharedPointer<DFile> file;
    MdiArea *mdiArea;
    bool preferDocument;
    bool replace;
    bool open;
    bool checked = false;
    SaveRequest::Ask ask;
    int undoBase = -1; // the document's undo steps before the first replacement
    Result outcome;
};

#endif // INFILESREPLACE_H
