#ifndef FILEBROWSER_H
#define FILEBROWSER_H

#include <QDir>
#include <QMainWindow>
#include <QStringList>

class QFileSystemModel;
class QMenu;

namespace Ui {
class FileBrowser;
}

// The content of the file browser dock: the file system below a current folder, with a history of
// folders, a name filter for Nastran files, opening of the selected files and copying of their
// paths. The current folder is kept in the top-level setting "fileBrowserDirectory".
class FileBrowser : public QMainWindow
{
    Q_OBJECT

public:
    // The clipboard text of copied paths, and the paths left out of it (holding "'" in the INCLUDE form).
    struct CopiedPaths
    {
        QString text;
        QStringList leftOut;
    };

    // The text copied for the absolute paths of files, in order: relative to folder unless absolute,
    // "/" turned into "\" with backslashes, written as INCLUDE statements with include; each text once.
    static CopiedPaths copyPathText(const QStringList &paths, const QDir &folder, bool absolute, bool backslashes,
                                    bool include);

    explicit FileBrowser(QWidget *parent = nullptr);
    ~FileBrowser() override;

signals:
    void filesActivated(QStringList paths);

private slots:
    void on_actionBack_triggered();
    void on_actionForward_triggered();
    void on_actionUp_triggered();
    void on_actionBrowse_triggered();
    void on_actionSetRoot_triggered();
    void on_actionCopyPath_triggered();
    void on_actionOptAbsolute_triggered();
    void on_actionOptBackslashes_triggered();
    void on_actionOptInclude_triggered();
    void on_actionToggleFilter_triggered(bool checked);
    void itemActivated();
    void contextMenuRequested(const QPoint &pos);

private:
    void setCurrentFolder(const QString &path);
    void updateNavigation();
    // Shows path as a new step: the current folder goes on the back list, the forward list is emptied.
    void moveTo(const QString &path);
    // Back or Forward: the last folder of one list becomes the current one, the current one goes to the other.
    void stepHistory(QStringList &from, QStringList &to);
    // Absolute paths of the selected files (no folders), in selection order, each once.
    QStringList selectedFiles() const;

    Ui::FileBrowser *ui;
    QFileSystemModel *model;
    QMenu *folderMenu;
    QMenu *fileMenu;
    QDir currentFolder;
    QStringList backList;
    QStringList forwardList;
};

#endif // FILEBROWSER_H
