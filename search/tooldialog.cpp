#include "search/tooldialog.h"

#include "core/file/dfile.h"
#include "core/settings/dsettings.h"
#include "editor/editor.h"
#include "editor/firstfield.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/opendocuments.h"
#include "search/mnemonicletters.h"
#include "search/runquestions.h"
#include "search/scopefiles.h"
#include "search/toolprogressdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

ToolDialog::ToolDialog(MdiArea *mdiArea, const QString &settingsGroup, QWidget *parent)
    : QDialog(parent), report(new ToolReport(this)), mdiArea(mdiArea), settingsGroup(settingsGroup)
{
    properties.cancelLine = tr("  *** CANCELED BY USER ***");
}

ToolDialog::~ToolDialog() = default;

void ToolDialog::setupFrame(ScopeBox::Scopes scopes, QWidget *sizeWidget)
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
    connectReport();
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this]() { emit helpRequested(objectName()); });
    // What's This where the window manager draws no context-help button: this modal dialog's
    // topic, which the main window's Shift+F1 cannot reach past it.
    auto *whatsThis = new QShortcut(QKeySequence(Qt::SHIFT + Qt::Key_F1), this);
    whatsThis->setContext(Qt::WindowShortcut);
    connect(whatsThis, &QShortcut::activated, this, [this]() { emit helpRequested(objectName()); });
}

void ToolDialog::showEvent(QShowEvent *event)
{
    QList<QWidget *> shared;
    if (buttonBox) {
        if (QPushButton *ok = buttonBox->button(QDialogButtonBox::Ok))
            shared << ok;
        // Escape presses Cancel: a letter a style gave it would take one from the form.
        if (QPushButton *cancel = buttonBox->button(QDialogButtonBox::Cancel))
            MnemonicLetters::dropLetter(cancel);
    }
    if (scopeBox)
        shared << scopeBox->optionControls();
    MnemonicLetters::giveFreeLetters(this, shared);
    QDialog::showEvent(event);
}

void ToolDialog::connectReport()
{
    if (properties.shownOutputs & ToolReport::TextLines)
        connect(report, &ToolReport::textWritten, this, &ToolDialog::displayOutputRequested);
    if (properties.shownOutputs & ToolReport::FileLines)
        connect(report, &ToolReport::fileWritten, this, &ToolDialog::displayOutputRequested);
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
    fitHeight();
    FirstField::focus(this);
    return QDialog::exec();
}

// A window's minimum height does not count the height that its word-wrapped texts need at its
// width, so that the rows below them were squeezed (the folder scope's rows to a few pixels).
void ToolDialog::fitHeight()
{
    if (!layout())
        return;
    const int needed = hasHeightForWidth() ? heightForWidth(width()) : layout()->totalMinimumSize().height();
    // A form of fixed height is exactly as high as it needs: more would stretch its description.
    const bool fixed = sizePolicy().verticalPolicy() == QSizePolicy::Fixed;
    if (height() < needed || (fixed && height() != needed))
        resize(width(), needed);
}

void ToolDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    if (!folderGiven())
        return;
    std::unique_ptr<ToolJob> job = makeJob();
    if (!job)
        return;

    setEnabled(false);
    const OpenDocuments documents(mdiArea, windowTitle());
    ToolRun run(properties, *report, documents, this);
    const QPointer<MdiSubWindow> startWindow = currentWindow();
    const ScopeFiles::List entries = runEntries(*job);
    const bool canceled = run.run(*job, entries);
    job.reset();
    keepInFront(startWindow, entries);

    if (!canceled || properties.savesCanceledRun)
        saveRunSettings();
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

void ToolDialog::saveOwnSettings(DSettings &settings)
{
    ownSettings().save(settings);
}

void ToolDialog::saveRunSettings()
{
    if (scopeBox)
        scopeBox->saveSettings(settingsGroup);
    DSettings settings;
    saveOwnSettings(settings);
}

QString ToolDialog::folderHeaderLine() const
{
    return QStringLiteral("        (path=%1; filter=%2; subfolders=%3)")
        .arg(scopeBox->folder(), scopeBox->fileFilter(),
             scopeBox->includeSubfolders() ? QStringLiteral("True") : QStringLiteral("False"));
}

ToolJob::Lines ToolDialog::scopeHeader(ScopeBox::Scope scope, const QStringList &texts) const
{
    const QString line = ScopeBox::textFor(scope, texts);
    if (line.isEmpty())
        return {};
    if (scope == ScopeBox::FolderFiles)
        return {line, folderHeaderLine()};
    return {line};
}

bool ToolDialog::folderGiven()
{
    if (!scopeBox || scopeBox->currentScope() != ScopeBox::FolderFiles)
        return true;
    const QString folder = scopeBox->folder();
    if (!folder.isEmpty() && (properties.refusesMissingFolder || QDir(folder).exists()))
        return true;
    return RunQuestions::folderExists(this, folder);
}

ScopeFiles::List ToolDialog::runEntries(const ToolJob &job) const
{
    if (!scopeBox)
        return job.plan().entries;
    return ScopeFiles::list(*scopeBox, mdiArea, modelFile, job.plan().request);
}

MdiSubWindow *ToolDialog::currentWindow() const
{
    return mdiArea ? mdiArea->currentSubWindow() : nullptr;
}

void ToolDialog::keepInFront(MdiSubWindow *startWindow, const ScopeFiles::List &entries)
{
    MdiSubWindow *now = currentWindow();
    if (!startWindow || !now || now == startWindow)
        return;
    // A file the walk opened came to the front (the last INCLUDE file of a model): the user asked
    // about the file the run started from. A window the tool made for its output stays in front.
    for (const ScopeFiles::Entry &entry : entries.entries) {
        if (entry.file && entry.file == now->file()) {
            mdiArea->setActiveSubWindow(startWindow);
            return;
        }
    }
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
