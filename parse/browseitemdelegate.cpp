/*
 * Lets a table cell's file path be typed or browsed for, and shows by colour whether the file is
 * there. createEditor takes the stock line edit, adds the browse action and recolours the text at
 * each change. A browsed file is not put into the editor or the model: it leaves through
 * updateIndexRequested.
 */
#include "parse/browseitemdelegate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPersistentModelIndex>

namespace {

QDir applicationDir()
{
    return QDir(QCoreApplication::applicationDirPath());
}

void colourByExistence(QLineEdit *lineEdit)
{
    // An absolute path is taken as it stands; a folder does not count as a file and turns the text
    // red.
    const bool exists = QFileInfo(applicationDir().absoluteFilePath(lineEdit->text())).isFile();
    QPalette palette = lineEdit->palette();
    palette.setColor(QPalette::All, QPalette::Text, exists ? Qt::darkGreen : Qt::red);
    lineEdit->setPalette(palette);
}

} // namespace

BrowseItemDelegate::BrowseItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    Q_INIT_RESOURCE(tablewidget);
}

QWidget *BrowseItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    // The stock factory picks the editor by the value's type; a cell whose type gives no line edit
    // gets no editor.
    if (!lineEdit) {
        delete editor;
        return nullptr;
    }

    QAction *browse = lineEdit->addAction(QIcon(QStringLiteral(":/icons/browsebtn24.png")), QLineEdit::LeadingPosition);
    browse->setToolTip(tr("Click to browse for a CSV file..."));
    // A persistent index follows its cell when rows move while the file dialog is open.
    const QPersistentModelIndex cell(index);
    connect(browse, &QAction::triggered, lineEdit, [this, lineEdit, parent, cell] {
        const QDir appDir = applicationDir();
        const QString path = QFileDialog::getOpenFileName(parent, tr("Select CSV file to assign to profie."),
                                                          appDir.absoluteFilePath(lineEdit->text()),
                                                          tr("CSV files (*.csv);;All files (*)"));
        if (path.isEmpty())
            return;
        const QString relative = appDir.relativeFilePath(path);
        // With the application in /opt/app, /opt/app/csv/a.csv is sent as csv/a.csv;
        // /opt/data/a.csv would become ../data/a.csv and is sent in full instead.
        emit updateIndexRequested(cell, relative.startsWith(QLatin1String("..")) ? path : relative);
    });
    connect(lineEdit, &QLineEdit::textChanged, lineEdit, [lineEdit] { colourByExistence(lineEdit); });
    // textChanged does not report the text already there.
    colourByExistence(lineEdit);
    return lineEdit;
}

void BrowseItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem elided(option);
    elided.textElideMode = Qt::ElideLeft;
    QStyledItemDelegate::paint(painter, elided, index);
}
