#ifndef FILELISTMODEL_H
#define FILELISTMODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QSharedPointer>

class DFile;

// The open files of the document area, one row each in the area's order: the file name (with its
// folder where another open file has the same name) or the full path as text, an icon for the
// file's type, and colours and tool tips for its state.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool fullPath READ fullPath WRITE setFullPath)

public:
    explicit FileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setFiles(const QList<QSharedPointer<DFile>> &list);
    bool fullPath() const { return showFullPath; }
    void setFullPath(bool on);

    QModelIndex indexOf(const QSharedPointer<DFile> &file) const;
    QSharedPointer<DFile> fileAt(const QModelIndex &index) const;

private:
    QString toolTip(const DFile &file) const;
    QString shortName(const DFile &file) const;

    QList<QSharedPointer<DFile>> files;
    bool showFullPath = false;
};

#endif // FILELISTMODEL_H
