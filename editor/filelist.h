#ifndef FILELIST_H
#define FILELIST_H

#include <QList>
#include <QMainWindow>
#include <QSharedPointer>

class DFile;
class FileListModel;
class QItemSelectionModel;
class QSortFilterProxyModel;

namespace Ui {
class FileList;
}

// The content of the file list dock: the files open in the document area, shown by name or full
// path, sortable; selecting a row (mouse or keys) asks for that file's sub-window. The main window
// builds the dock and wires it to the document area.
class FileList : public QMainWindow
{
    Q_OBJECT

public:
    explicit FileList(QWidget *parent = nullptr);
    ~FileList() override;

    bool showFullPath() const;

signals:
    void fileActivated(QSharedPointer<DFile> file);
    void showFullPathChanged(bool on);
    void fileContextMenuRequested(const QPoint &globalPos);

public slots:
    void updateModel(QList<QSharedPointer<DFile>> files);
    void selectFile(QSharedPointer<DFile> file);
    void refresh();
    void setShowFullPath(bool on);

private slots:
    void on_actionToggleFullPath_triggered(bool checked);
    void on_actionSortAscending_triggered(bool checked);
    void on_actionSortDescending_triggered(bool checked);
    void itemSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sort(bool checked, Qt::SortOrder order);
    void select(const QModelIndex &sourceIndex);
    void requestContextMenu(const QPoint &pos);

    Ui::FileList *ui;
    FileListModel *model;
    QSortFilterProxyModel *proxy;
    QItemSelectionModel *selectionModel;
    bool mouseDown = false;
    bool keyDown = false;
    // Set while selectFile changes the selection: that follows the area and must not call it back.
    bool followingArea = false;
};

#endif // FILELIST_H
