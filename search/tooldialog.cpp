#include "search/tooldialog.h"

#include "core/dfile.h"
#include "core/dfiletree.h"
#include "core/dsettings.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "search/scopefiles.h"
#include "search/toolprogressdialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>

ToolDialog::ToolDialog(MdiArea *mdiArea, const QString &settingsGroup, QWidget *parent)
    : QDialog(parent), mdiArea(mdiArea), settingsGroup(settingsGroup)
{
}

ToolDialog::~ToolDialog() = default;

void ToolDialog::setupFrame(ScopeBox::Scopes scopes, QWidget *sizeWidget, bool fileLinesShowOutput)
{
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(metaObject()->className()));
    scopeBox = findChild<ScopeBox *>(QStringLiteral("scopeBox"));
    buttonBox = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (buttonBox) {
        connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    if (sizeWidget)
        resize(sizeWidget->minimumSizeHint());
    offeredScopes = scopeBox ? scopes : ScopeBox::Scopes();
    if (scopeBox)
        scopeBox->setScopes(scopes);
    if (QPushButton *cancel = buttonBox ? buttonBox->button(QDialogButtonBox::Cancel) : nullptr)
        cancel->setDefault(true);
    connect(this, &ToolDialog::outputText, this, &ToolDialog::displayOutputRequested);
    if (fileLinesShowOutput)
        connect(this, &ToolDialog::outputFile, this, &ToolDialog::displayOutputRequested);
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this]() { emit helpRequested(objectName()); });
    // What's This where the window manager draws no context-help button: this modal dialog's
    // topic, which the main window's Shift+F1 cannot reach past it.
    auto *whatsThis = new QShortcut(QKeySequence(Qt::SHIFT + Qt::Key_F1), this);
    whatsThis->setContext(Qt::WindowShortcut);
    connect(whatsThis, &QShortcut::activated, this, [this]() { emit helpRequested(objectName()); });
}

int ToolDialog::exec()
{
    if (scopeBox) {
        enableScopes();
        MdiSubWindow *window = currentWindow();
        scopeBox->setActiveFileName(window ? window->file()->fileInfo.fileName() : QString());
        scopeBox->setAllFilesCount(ScopeFiles::openWindows(mdiArea).size());
        scopeBox->setModelFileName(modelFile ? modelFile->fileInfo.fileName() : QString());
        scopeBox->loadSettings(settingsGroup);
        scopeBox->selectEnabledScope();
    }
    if (QPushButton *ok = buttonBox ? buttonBox->button(QDialogButtonBox::Ok) : nullptr)
        ok->setEnabled(canRun());
    {
        const DSettings settings;
        loadOwnSettings(settings);
    }
    return QDialog::exec();
}

void ToolDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    if (!acceptRun())
        return;

    setEnabled(false);
    ToolProgressDialog progressDialog(progressLabel(), this);
    runProgress = &progressDialog;
    const ScopeBox::Scope scope = scopeBox ? scopeBox->currentScope() : ScopeBox::None;
    for (const QString &line : headerLines(scope))
        emit outputText(line);
    work(scope);
    // A model walk stopped where the INCLUDE tree was cut: the report says so.
    if (scope == ScopeBox::ModelFiles && modelFile && modelFile->fileTree()->isCut())
        emit outputText(QLatin1Char(' ') + DFileTree::cutReport());
    if (progressDialog.canceledByUser())
        emit outputText(cancelLine());
    for (const QString &line : totalLines())
        emit outputText(line);
    emit outputText(QString(closingRowLength(), QLatin1Char('~')));
    finishRun();
    runProgress = nullptr;

    if (scopeBox)
        scopeBox->saveSettings(settingsGroup);
    {
        DSettings settings;
        saveOwnSettings(settings);
    }
    setEnabled(true);
    QDialog::done(QDialog::Accepted);
}

void ToolDialog::setModelFile(QSharedPointer<DFile> file)
{
    modelFile = file;
}

void ToolDialog::activateModelScope()
{
    if (scopeBox)
        scopeBox->setCurrentScope(ScopeBox::ModelFiles);
}

bool ToolDialog::canRun() const
{
    return !scopeBox || scopeBox->enabledScopes() != ScopeBox::Scopes();
}

void ToolDialog::loadOwnSettings(const DSettings &settings)
{
    ownSettings().load(settings);
}

SettingBindings ToolDialog::ownSettings() const
{
    return {};
}

QString ToolDialog::ownKey(const char *name) const
{
    return settingsGroup + QLatin1String(name);
}

bool ToolDialog::acceptRun()
{
    return true;
}

void ToolDialog::work(ScopeBox::Scope scope)
{
    MdiSubWindow *window = currentWindow();
    switch (scope) {
    case ScopeBox::CurrentSelection:
        if (window) {
            runProgress->setValue(0);
            processSelection(window, window->editor->editCursor());
        }
        break;
    case ScopeBox::ActiveFile:
        if (window) {
            runProgress->setValue(0);
            processOpenFile(window);
        }
        break;
    case ScopeBox::AllFiles:
        runWindows(ScopeFiles::openWindows(mdiArea));
        break;
    case ScopeBox::ModelFiles:
        runFiles(modelScopeFiles(scopeBox->maxIncludeLevel()), {});
        break;
    case ScopeBox::FolderFiles: {
        const ScopeFiles::Folder folder
            = ScopeFiles::folderFiles(*scopeBox, writesFiles() ? ScopeFiles::Writing : ScopeFiles::Reading);
        runFiles(folder.files, folder.outside);
        break;
    }
    case ScopeBox::None:
        break;
    }
}

QVector<QSharedPointer<DFile>> ToolDialog::modelScopeFiles(int levels) const
{
    return ScopeFiles::modelFiles(modelFile, levels);
}

void ToolDialog::processSelection(MdiSubWindow *window, const QTextCursor &selection)
{
    Q_UNUSED(window)
    Q_UNUSED(selection)
}

void ToolDialog::processOpenFile(MdiSubWindow *window)
{
    Q_UNUSED(window)
}

void ToolDialog::processFile(const QSharedPointer<DFile> &file)
{
    Q_UNUSED(file)
}

QString ToolDialog::notTextLine() const
{
    return tr(" Checking file: %1, skipped - not a text file.");
}

bool ToolDialog::writesFiles() const
{
    return false;
}

QString ToolDialog::outsideFolderLine() const
{
    return tr(" Checking file: %1, skipped - linked from outside the folder.");
}

QString ToolDialog::cancelLine() const
{
    return tr("  *** CANCELED BY USER ***");
}

int ToolDialog::closingRowLength() const
{
    return 20;
}

void ToolDialog::finishRun() { }

void ToolDialog::saveOwnSettings(DSettings &settings) const
{
    ownSettings().save(settings);
}

QString ToolDialog::folderHeaderLine() const
{
    return QStringLiteral("        (path=%1; filter=%2; subfolders=%3)")
        .arg(scopeBox->folder(), scopeBox->fileFilter(),
             scopeBox->includeSubfolders() ? QStringLiteral("True") : QStringLiteral("False"));
}

ToolProgressDialog *ToolDialog::progress() const
{
    return runProgress;
}

bool ToolDialog::canceled() const
{
    return runProgress && runProgress->canceledByUser();
}

MdiSubWindow *ToolDialog::currentWindow() const
{
    return mdiArea ? mdiArea->currentSubWindow() : nullptr;
}

// Usable scopes are enabled before unusable ones are disabled, so that a scope checked beforehand
// (the model scope asked for by the model tree) stays checked when it has become usable.
void ToolDialog::enableScopes()
{
    MdiSubWindow *window = currentWindow();
    ScopeBox::Scopes usable;
    if (window && window->editor->editCursor().hasSelection())
        usable |= ScopeBox::CurrentSelection;
    if (window)
        usable |= ScopeBox::ActiveFile | ScopeBox::AllFiles;
    if (modelFile)
        usable |= ScopeBox::ModelFiles;
    const ScopeBox::Scopes managed = offeredScopes
        & (ScopeBox::CurrentSelection | ScopeBox::ActiveFile | ScopeBox::AllFiles | ScopeBox::ModelFiles);
    scopeBox->setScopesEnabled(managed & usable, true);
    scopeBox->setScopesEnabled(managed & ~usable, false);
}

void ToolDialog::runWindows(const QList<MdiSubWindow *> &windows)
{
    runProgress->setMaximum(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        if (runProgress->canceledByUser())
            break;
        runProgress->setValue(i + 1);
        processOpenFile(windows.at(i));
    }
    runProgress->setValue(runProgress->maximum());
}

void ToolDialog::runFiles(const QVector<QSharedPointer<DFile>> &files, const QVector<QSharedPointer<DFile>> &outside)
{
    for (const QSharedPointer<DFile> &file : outside)
        emit outputFile(file->path(), outsideFolderLine().arg(file->path()));
    const QString skipped = notTextLine();
    runProgress->setMaximum(files.size());
    for (int i = 0; i < files.size(); ++i) {
        if (runProgress->canceledByUser())
            break;
        runProgress->setValue(i + 1);
        const QSharedPointer<DFile> &file = files.at(i);
        if (!file->isText && !skipped.isEmpty())
            emit outputFile(file->path(), skipped.arg(file->path()));
        else
            processFile(file);
    }
    runProgress->setValue(runProgress->maximum());
}
