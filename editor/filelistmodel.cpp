#include "editor/filelistmodel.h"

#include "core/file/dfile.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace {

QStringList folderParts(const DFile &file)
{
    return QDir::fromNativeSeparators(QFileInfo(file.displayPath()).path()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

FileListModel::FileListModel(QObject *parent) : QAbstractListModel(parent)
{
    Q_INIT_RESOURCE(filedocks);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : files.size();
}

QVariant FileListModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= files.size())
        return QVariant();
    const QSharedPointer<DFile> &file = files.at(index.row());
    if (!file)
        return QVariant();

    switch (role) {
    case Qt::DisplayRole:
        return showFullPath ? file->displayPath() : shortName(*file);
    case Qt::DecorationRole: {
        static const QIcon model(QStringLiteral(":/icons/filemodel_16.png"));
        static const QIcon result(QStringLiteral(":/icons/fileresult_16.png"));
        static const QIcon unknown(QStringLiteral(":/icons/fileunknown_16.png"));
        if (file->type == DFile::NastranModel)
            return model;
        if (file->type == DFile::NastranResult)
            return result;
        return unknown;
    }
    case Qt::ToolTipRole:
        return toolTip(*file);
    case Qt::BackgroundRole:
        if (file->isExternallyChanged)
            return QBrush(QColor(Qt::blue).lighter(180), Qt::DiagCrossPattern);
        return QVariant();
    case Qt::ForegroundRole:
        if (file->isDocumentModified())
            return QBrush(Qt::red);
        if (file->isDocumentSaved)
            return QBrush(Qt::darkGreen);
        return QVariant();
    default:
        return QVariant();
    }
}

QString FileListModel::toolTip(const DFile &file) const
{
    QString prefix;
    if (file.isExternallyChanged)
        prefix += tr("[Externally changed] ");
    if (file.isDocumentModified())
        prefix += tr("[Modified] ");
    else if (file.isDocumentSaved)
        prefix += tr("[Saved] ");
    return prefix + (showFullPath ? file.fileInfo.fileName() : file.displayPath());
}

// The file name, and where other open files have the same name, as editors show it: the end of its
// folder that tells it from each of them, as "wing.bdf — left/a".
QString FileListModel::shortName(const DFile &file) const
{
    const QString name = file.fileInfo.fileName();
    QStringList folder;
    int depth = 0;
    for (const QSharedPointer<DFile> &other : files) {
        if (!other || other.data() == &file || other->fileInfo.fileName() != name)
            continue;
        if (folder.isEmpty())
            folder = folderParts(file);
        const QStringList otherFolder = folderParts(*other);
        int parts = 1;
        while (parts < folder.size() && parts <= otherFolder.size()
               && folder.mid(folder.size() - parts) == otherFolder.mid(otherFolder.size() - parts))
            ++parts;
        depth = qMax(depth, qMin(parts, folder.size()));
    }
    if (depth == 0)
        return name;
    return name + QStringLiteral(" \u2014 ")
        + QDir::toNativeSeparators(folder.mid(folder.size() - depth).join(QLatin1Char('/')));
}

void FileListModel::setFiles(const QList<QSharedPointer<DFile>> &list)
{
    beginResetModel();
    if (list != files)
        files = list;
    endResetModel();
}

void FileListModel::setFullPath(bool on)
{
    emit layoutAboutToBeChanged();
    showFullPath = on;
    emit layoutChanged();
}

QModelIndex FileListModel::indexOf(const QSharedPointer<DFile> &file) const
{
    if (!file)
        return QModelIndex();
    for (int row = 0; row < files.size(); ++row) {
        if (files.at(row) == file)
            return index(row, 0);
    }
    return QModelIndex();
}

QSharedPointer<DFile> FileListModel::fileAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= files.size())
        return QSharedPointer<DFile>();
    return files.at(index.row());
}
