#ifndef CONTENTSVIEWER_H
#define CONTENTSVIEWER_H

#include <QMainWindow>
#include <QModelIndex>
#include <QSharedPointer>
#include <QStringList>
#include <QTextCursor>

class DContents;
class DFile;
class ProgressWidget;
class QAbstractItemModel;

namespace Ui {
class ContentsViewer;
}

// The window of the "Contents Viewer" dock: the contents outline of the active file as a tree, the
// profile that builds it (chosen by the profiles' file filters or by the user), refresh, folding of
// equal labels, and the ways to the profile options and to the parse tool.
class ContentsViewer : public QMainWindow
{
    Q_OBJECT

public:
    // profiles: one row per profile; columns name, CSV path (relative to the program's folder or
    // absolute) and file-name filter. Not owned.
    explicit ContentsViewer(QAbstractItemModel *profiles, QWidget *parent = nullptr);
    ~ContentsViewer() override;

    // Reads the CSV file of a profile row into the window's profile; empty on success, else the
    // error, and then the window's profile is left as it was.
    QString loadProfile(int row);

    Ui::ContentsViewer *ui;
    bool dockVisible = false;
    QSharedPointer<DFile> file;
    QString profileName;
    QStringList patterns;
    QStringList labels;
    QStringList colors;
    ProgressWidget *progress;
    QAbstractItemModel *profiles;

signals:
    void goToCursorRequested(QTextCursor cursor);
    void goToContentOptionsRequested();
    void parseFilesRequested();

public slots:
    void dockVisibilityChanged(bool visible);
    void activeFileChanged(QSharedPointer<DFile> file);
    void watcherStarted();
    void watcherFinished();
    void on_actionRefresh_triggered();
    void on_treeView_clicked(const QModelIndex &index);
    void on_actionGroupConsecutive_toggled(bool state);
    void on_actionManageProfiles_triggered();
    void on_comboProfiles_activated(int row);
    void on_actionParseFiles_triggered();

private:
    // The tree's context menu at a point of its viewport.
    void showTreeMenu(const QPoint &position);
    DContents *outline() const;
    void setTreeModel(QAbstractItemModel *model);
    void clearProfile();
    void copyProfileTo(DContents *contents) const;
    // Chooses the first profile whose filter matches the file's name and whose CSV file loads.
    int chooseProfile(); // the row, or -1
    // A message in the status bar, which is shown for it while no search runs.
    void showMessage(const QString &text);
    bool searching() const;
};

#endif // CONTENTSVIEWER_H
