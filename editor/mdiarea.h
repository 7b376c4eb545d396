#ifndef MDIAREA_H
#define MDIAREA_H

#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QTextCursor>

class DFile;
class DFileTree;
class Editor;
class MdiSubWindow;
class ProgressWidget;
class QTabBar;

// The tabbed document area: one MdiSubWindow per open file. Opens files with progress steps and
// questions, keeps the list of open files in tab order, applies the "view/" settings to the
// editors, moves cursors to places that docks and tools name, and asks about unsaved changes.
//
// activeSubWindow, currentSubWindow, setActiveSubWindow and subWindowList hide QMdiArea
// non-virtuals: call them through an MdiArea pointer.
class MdiArea : public QMdiArea
{
    Q_OBJECT

public:
    // The value of a "view/...Default" key.
    enum ViewDefault {
        GlobalSetting = 0,
        PerFileOff = 1,
        PerFileOn = 2,
        PerFileModel = 3,
        PerFileResult = 4,
        PerFileAllFiltered = 5,
        PerFileOther = 6
    };
    Q_ENUM(ViewDefault)

    explicit MdiArea(QWidget *parent = nullptr);
    ~MdiArea() override;

    MdiSubWindow *activeSubWindow() const;
    MdiSubWindow *currentSubWindow() const;
    void setActiveSubWindow(MdiSubWindow *window);
    // In tab order; with a tree, only the windows whose file is in that INCLUDE tree.
    QList<MdiSubWindow *> subWindowList(DFileTree *tree = nullptr) const;
    QList<MdiSubWindow *> modifiedSubWindows(DFileTree *tree = nullptr) const;
    MdiSubWindow *subWindowForFile(QSharedPointer<DFile> file) const;
    bool viewDefaultApplies(int value, QSharedPointer<DFile> file) const;
    void activateNextSubWindow();
    void activatePreviousSubWindow();
    bool confirmCloseFiles(const QList<MdiSubWindow *> &windows);
    bool confirmRevertFiles(const QList<MdiSubWindow *> &windows);

    // While a tool run holds them, the windows keep their questions about changes of their files
    // on disk and ask them once the last hold has ended and the event loop runs again, so that no
    // question waits under the run's progress dialog. Holds nest.
    void holdFileQuestions(bool hold);
    bool fileQuestionsHeld() const { return questionHolds > 0; }

    // A view setting: its value, and whether that value applies to all windows.
    struct ViewSetting
    {
        bool value = false;
        bool global = false;
    };

    QTabBar *tabBar = nullptr;
    QList<QSharedPointer<DFile>> fileList;
    bool insertMode = false;
    bool blockMode = false;
    bool tabKeyBehavior = false;
    ViewSetting syntaxHighlight;
    ViewSetting gridLines;
    ViewSetting currentLineHighlight;
    ViewSetting lineNumbers;
    ViewSetting formatMarks;
    ViewSetting lineWrap;
    ProgressWidget *progress = nullptr;
    bool batchOpen = false;
    bool manyFiles = false;
    bool nonTextYesToAll = false;
    bool nonTextNoToAll = false;

public slots:
    bool closeAllSubWindows();
    bool addFile(const QString &path);
    bool addFile(QSharedPointer<DFile> file);
    QStringList addFiles(const QStringList &paths);
    void setActiveSubWindowFromFile(QSharedPointer<DFile> file);
    void goToLine(const QString &path);
    void goToLine(const QString &path, int line);
    void goToLine(const QString &path, int line, int start);
    void goToLine(const QString &path, int line, int start, int end);
    void goToIncludeLine(QSharedPointer<DFile> file, const QString &includePath);
    void goToIncludeLine(QSharedPointer<DFile> file, const QString &includePath, bool toggleComment);
    void goToCursor(QTextCursor cursor);
    void updateFileList();
    void setInsertMode(bool on);
    void setBlockMode(bool on);
    void setTabKeyBehavior(bool on);
    void setSyntaxHighlighted(bool on);
    void setGridlinesDisplayed(bool on);
    void setLineNumbersDisplayed(bool on);
    void setFormattingMarksDisplayed(bool on);
    void setLineWrapMode(bool on);
    void setCurrentLineHighlighted(bool on);
    void updateCurrentLineShading();
    void refreshViewSettings();
    void showTabContextMenu(const QPoint &point);

signals:
    void fileListUpdated(QList<QSharedPointer<DFile>> files);
    void subWindowFileActivated(QSharedPointer<DFile> file);
    void activeFileCursorChanged(QTextCursor cursor);
    void subWindowFileModificationChanged();
    void statusChanged();
    void postStatusMessage(const QString &text);
    void fileContextMenuRequested(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // An open of files is the area's own: it reads the files under way and makes the windows.
    friend class FileOpen;

    void updateTitles();
    void onSubWindowActivated(QMdiSubWindow *window);
    void publishActivation(MdiSubWindow *sub);
    void onEditorCursorPositionChanged();
    void onEditorReadOnlyChanged();
    // The window of an open is complete: an activation held back while it was built is published now.
    void publishHeldActivation(MdiSubWindow *window);

    bool askUnsaved(const QList<MdiSubWindow *> &windows, bool revert);
    void applyViewSetting(ViewSetting &setting, bool on, const QString &key, void (Editor::*apply)(bool));
    // The editors a view setter acts on: every window's in tab order, or the current window's.
    QList<Editor *> viewSettingEditors(bool allWindows) const;

    // Files whose open is under way, so that an open re-entered through the event loop refuses them.
    QSet<DFile *> filesOpening;
    // The window of an opening file that became active before its document was complete.
    QPointer<MdiSubWindow> activatedWhileOpening;
    int questionHolds = 0;
};

Q_DECLARE_METATYPE(QTextCursor)

#endif // MDIAREA_H
