/*
 * Answers views from a list of shared files, with a file's row being its position in that list.
 * Texts and colours are worked out from the DFile at each request, and a change of its state sends
 * no signal from here, so views must be told to ask again, as FileList::refresh does.
 */
#include "editor/filelistmodel.h"

#include "core/file/dfile.h"
#include "editor/distinctname.h"

#include <QBrush>
#include <QColor>
#include <QIcon>

FileListModel::FileListModel(QObject *parent) : QAbstractListModel(parent)
{
    Q_INIT_RESOURCE(filedocks);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root index has children.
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
        // Built once, at the first request for an icon, and shared by all rows after that.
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
    // External change colours the background and the document's state the text, so both can show
    // at once. For the text, modified wins over saved.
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

// Gives the form of the name that the row does not show. With full paths off, a file both
// externally changed and modified reads "[Externally changed] [Modified] " and then its display
// path.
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

QString FileListModel::shortName(const DFile &file) const
{
    return DistinctName::of(file, files);
}

void FileListModel::setFiles(const QList<QSharedPointer<DFile>> &list)
{
    // The reset is sent even for an equal list, as equality compares pointers and the files behind
    // them may have changed state. It drops the view's selection, so a caller must select again
    // afterwards.
    beginResetModel();
    if (list != files)
        files = list;
    endResetModel();
}

void FileListModel::setFullPath(bool on)
{
    // A layout change, unlike a reset, lets the selection survive while the texts are fetched
    // anew.
    emit layoutAboutToBeChanged();
    showFullPath = on;
    emit layoutChanged();
}

QModelIndex FileListModel::indexOf(const QSharedPointer<DFile> &file) const
{
    if (!file)
        return QModelIndex();
    for (int row = 0; row < files.size(); ++row) {
        // Compares pointers, so another DFile object for the same path is not found.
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
