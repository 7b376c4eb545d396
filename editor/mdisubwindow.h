#ifndef MDISUBWINDOW_H
#define MDISUBWINDOW_H

#include <QMdiSubWindow>
#include <QSharedPointer>

#include "core/dfile.h"

class Editor;

// One sub-window of the document area: shows one file in one Editor, keeps its title and icon in
// step with the file and relays the file's state changes. Deleted on close; the destructor emits
// closed().
class MdiSubWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    MdiSubWindow(QSharedPointer<DFile> file, QWidget *parent = nullptr);
    ~MdiSubWindow() override;

    // The editor's file; the window holds no file pointer of its own.
    QSharedPointer<DFile> file() const;

    bool save();

    Editor *editor;
    QString saveFilter;
    bool externalChangeDeclined = false;

public slots:
    void updateIcon();

signals:
    void closed();
    void fileSaved();
    void fileSavedAs();
    void fileModificationChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateTitle();
    void onFileTypeChanged(DFile::Type type);
};

#endif // MDISUBWINDOW_H
