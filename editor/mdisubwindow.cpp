#include "editor/mdisubwindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>

#include "core/ddocument.h"
#include "editor/editor.h"

static void initEditorResources()
{
    Q_INIT_RESOURCE(editor);
}

MdiSubWindow::MdiSubWindow(QSharedPointer<DFile> file, QWidget *parent) : QMdiSubWindow(parent)
{
    initEditorResources();
    setAttribute(Qt::WA_DeleteOnClose);
    editor = new Editor(file, this);
    setWidget(editor);
    updateIcon();

    DFile *f = file.data();
    connect(f, &DFile::externallyChanged, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::documentModified, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::documentSaved, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::fileRenamed, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::isNastranChanged, this, &MdiSubWindow::fileModificationChanged);
    connect(f, &DFile::isNastranChanged, this, &MdiSubWindow::onFileTypeChanged);

    connect(this, &MdiSubWindow::fileSaved, editor, qOverload<>(&QWidget::update));
    connect(this, &MdiSubWindow::fileModificationChanged, this, &MdiSubWindow::updateTitle);
}

MdiSubWindow::~MdiSubWindow()
{
    emit closed();
}

QSharedPointer<DFile> MdiSubWindow::file() const
{
    return editor->file;
}

bool MdiSubWindow::save()
{
    return file()->save(true);
}

void MdiSubWindow::updateIcon()
{
    switch (file()->type) {
    case DFile::NastranModel:
        setWindowIcon(QIcon(QStringLiteral(":/icons/filemodelshort_16.png")));
        break;
    case DFile::NastranResult:
        setWindowIcon(QIcon(QStringLiteral(":/icons/fileresultshort_16.png")));
        break;
    default:
        setWindowIcon(QIcon(QStringLiteral(":/icons/fileunknownshort_16.png")));
        break;
    }
}

void MdiSubWindow::updateTitle()
{
    QString title = QFileInfo(file()->path()).fileName();
    DDocument *document = editor->document();
    if (document && document->isModified())
        title += QStringLiteral(" *");
    editor->setWindowTitle(title);
}

void MdiSubWindow::onFileTypeChanged(DFile::Type type)
{
    editor->setCardHighlighting(type == DFile::NastranModel);
    updateIcon();
}

void MdiSubWindow::closeEvent(QCloseEvent *event)
{
    // The file gives up its document; the window owns it from now on and destroys it with itself.
    DDocument *document = editor->document();
    file()->unloadDocument();
    if (document)
        document->setParent(this);
    event->accept();
}
