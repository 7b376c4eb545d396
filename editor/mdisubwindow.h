#ifndef MDISUBWINDOW_H
#define MDISUBWINDOW_H

#include <QMdiSubWindow>
#include <QMetaObject>
#include <QSharedPointer>

#include "core/file/dfile.h"
#include "core/save/previouscontents.h"

class Editor;
class InterruptedSaveBar;

// One sub-window of the document area: shows one file in one Editor, keeps its title and icon in
// step with the file and relays the file's state changes. Saves, saves under a new name, reverts,
// asks before it closes with unsaved changes, switches to read-only and asks to reload when the
// file changed on disk. Deleted on close; the destructor emits closed().
class MdiSubWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    MdiSubWindow(QSharedPointer<DFile> file, QWidget *parent = nullptr);
    ~MdiSubWindow() override;

    // The editor's file; the window holds no file pointer of its own.
    QSharedPointer<DFile> file() const;

    // Each true when the file was written (save as: and the window moved to the new file) or
    // reloaded; each shows its own boxes.
    bool save();
    bool saveAs();
    bool revert();
    // The revert without its questions and boxes: false when the file could not be read (its
    // errorString says why), the window then keeping its document.
    bool reload();

    // The question about a change on disk that came while the document area held its questions.
    void askHeldQuestion();
    // A tool run wrote the file on disk while this window holds unsaved changes of it: the question
    // about the change says so, naming the tool.
    void noteToolWrite(const QString &tool);

    // Offers the copies of previous contents that interrupted saves of the file left
    // (PreviousContents::leftFor), the newest in a bar above the text; hides the bar when none is
    // left.
    void offerInterruptedSaveCopies(const QVector<PreviousContents::Copy> &copies);

    // The title: the file's name, told from the other open files of that name (DistinctName),
    // and " *" while the document is modified. The area calls it when its files change.
    void updateTitle();

    // Its close was accepted: the window is gone for the document area, though it is deleted later.
    bool isClosed() const { return closeAccepted; }

    Editor *editor;
    QString saveFilter;
    bool externalChangeDeclined = false;
    InterruptedSaveBar *interruptedSaveBar = nullptr;

public slots:
    void changedExternally(bool changed);
    void notifyExternallyChanged();
    void setReadOnly(bool on);
    void updateIcon();

signals:
    // The close was accepted (closeAccepted()); closed() follows from the destructor.
    void closing();
    void closed();
    void fileSaved();
    void fileSavedAs();
    void fileModificationChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onFileTypeChanged(DFile::Type type);
    // The deferred reload question: asked 500 ms after the window is next about to be activated.
    void onAboutToActivate();
    void connectFile(DFile *file);
    bool reloadInSteps();
    // Reads the file's text for a reload, off the GUI thread when asked. A text with a line too
    // long to show is refused: false, the reason in the file's errorString, and the file keeps
    // its format and counts as changed on disk, as the window keeps its document.
    bool streamShowable(bool offThread);
    void openCopy(const QString &copy);
    void restoreCopy(const QString &copy);
    void deleteCopy(const QString &copy);
    // A shown bar follows what a save or reload made of the copies.
    void refreshInterruptedSaveBar();
    // The settings' clean-ups of the shown document before it is written.
    void cleanUpDocument();
    // A save is running: the change it finds on disk is asked about by the save itself.
    bool saving = false;
    bool closeAccepted = false;
    // A change on disk came while the document area held its questions.
    bool questionHeld = false;
    // The tool whose run wrote the file on disk, until the question about it is asked.
    QString writingTool;

    QMetaObject::Connection deferredQuestion;
};

#endif // MDISUBWINDOW_H
