#include "filetools/processdialog.h"

#include "core/ddocument.h"
#include "core/dfile.h"
#include "core/dfilefactory.h"
#include "core/dsettings.h"
#include "core/settingstable.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/returnmovesfocus.h"
#include "filetools/commandinterpreter.h"
#include "filetools/executablesfirstmodel.h"
#include "filetools/processcommandbuilder.h"
#include "search/scopefiles.h"
#include "ui_ProcessDialog.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Process);

const QString keyBatch = keyGroup + QStringLiteral("batch");
const QString keySeparator = keyGroup + QStringLiteral("separator");
const QString keyRelative = keyGroup + QStringLiteral("relative");
const QString keyAutoClose = keyGroup + QStringLiteral("autoclose");
const QString keyExeHistory = keyGroup + QStringLiteral("exeHistory");
const QString keyArgHistory = keyGroup + QStringLiteral("argHistory");

QStringList entries(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// Whether the executable text names something: a path that exists, or a bare name on PATH (which
// is where a run looks for it).
bool executableExists(const QString &text)
{
    const QString executable = QDir::fromNativeSeparators(ProcessCommandBuilder::unquoted(text));
    if (executable.isEmpty())
        return false;
    if (QFileInfo::exists(executable))
        return true;
    return !executable.contains(QLatin1Char('/')) && !CommandInterpreter::findExecutable(executable).isEmpty();
}

} // namespace

ProcessDialog::ProcessDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::ProcessDialog)
{
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, {ui->comboExePath, ui->comboArgs});
    // The solver reads a model's INCLUDE files itself: only the model file is passed, so there is
    // no depth to choose.
    ui->scopeBox->setModelFilesOptionsVisible(false);
    setupFrame(ScopeBox::ActiveFile | ScopeBox::AllFiles | ScopeBox::ModelFiles | ScopeBox::FolderFiles, nullptr);
    const QString hint = ProcessCommandBuilder::alternateSeparator() == QLatin1Char('\\') ? QStringLiteral(" [ \\ ]")
                                                                                          : QStringLiteral(" [ / ]");
    ui->cbSeparator->setText(ui->cbSeparator->text() + hint);
    // Backslash paths are for another system's batch files: where '/' separates, the option is not offered.
    ui->cbSeparator->setVisible(QDir::separator() != QLatin1Char('/'));
    // A window's minimum height does not follow the wrapped description's height for its width:
    // the description gets the height it needs at its narrowest, so that it never squeezes the
    // scope box when the folder fields appear.
    const int wrapWidth = ui->label->fontMetrics().averageCharWidth() * 64;
    ui->label->setMinimumSize(wrapWidth, ui->label->heightForWidth(wrapWidth));
    ui->rbRun->setChecked(true);
    ui->rbBatch->setChecked(true);
    on_comboExePath_currentTextChanged(ui->comboExePath->currentText());
}

ProcessDialog::~ProcessDialog()
{
    delete ui;
}

void ProcessDialog::loadHistory(QComboBox *combo, const QStringList &entries, int maxCount)
{
    combo->setMaxCount(maxCount);
    combo->clear();
    combo->addItems(entries);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void ProcessDialog::loadOwnSettings(const DSettings &settings)
{
    const int maxCount = SettingsTable::historyLimit();
    if (settings.value(keyBatch, true).toBool())
        ui->rbBatch->setChecked(true);
    else
        ui->rbRun->setChecked(true);
    ui->cbSeparator->setChecked(settings.value(keySeparator, false).toBool());
    ui->cbRelative->setChecked(settings.value(keyRelative, false).toBool());
    ui->cbAutoClose->setChecked(settings.value(keyAutoClose, false).toBool());

    QStringList executables;
    for (const QString &entry : settings.value(keyExeHistory).toStringList())
        executables << QDir::toNativeSeparators(entry);
    loadHistory(ui->comboExePath, executables, maxCount);
    loadHistory(ui->comboArgs, settings.value(keyArgHistory).toStringList(), maxCount);
}

void ProcessDialog::saveOwnSettings(DSettings &settings) const
{
    QStringList executables;
    for (const QString &entry : entries(ui->comboExePath))
        executables << QDir::fromNativeSeparators(entry);
    settings.setValue(keyExeHistory, executables);
    settings.setValue(keyArgHistory, entries(ui->comboArgs));
    settings.setValue(keyBatch, ui->rbBatch->isChecked());
    settings.setValue(keySeparator, ui->cbSeparator->isChecked());
    settings.setValue(keyRelative, ui->cbRelative->isChecked());
    settings.setValue(keyAutoClose, ui->cbAutoClose->isChecked());
}

// The run has no progress dialog: done() does the work itself.
QString ProcessDialog::progressLabel() const
{
    return QString();
}

QStringList ProcessDialog::headerLines(ScopeBox::Scope scope) const
{
    const QString details
        = QStringLiteral(" [exe path=%1; args=%2]").arg(ui->comboExePath->currentText(), ui->comboArgs->currentText());
    switch (scope) {
    case ScopeBox::ActiveFile:
        return {tr("Actions: Process active file") + details};
    case ScopeBox::AllFiles:
        return {tr("Actions: Process all open files") + details};
    case ScopeBox::ModelFiles:
        return {tr("Actions: Process current model file") + details};
    case ScopeBox::FolderFiles:
        return {tr("Actions: Process folder of files") + details, folderHeaderLine()};
    default:
        return {};
    }
}

QStringList ProcessDialog::totalLines() const
{
    return {};
}

QStringList ProcessDialog::scopePaths(ScopeBox::Scope scope) const
{
    QStringList paths;
    switch (scope) {
    case ScopeBox::ActiveFile:
        if (MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr)
            paths << window->file()->path();
        break;
    case ScopeBox::AllFiles:
        for (const MdiSubWindow *window : ScopeFiles::openWindows(mdiArea))
            paths << window->file()->path();
        break;
    case ScopeBox::ModelFiles:
        // The model file alone: its INCLUDE files are not processed.
        if (modelFile)
            paths << modelFile->path();
        break;
    case ScopeBox::FolderFiles: {
        QDirIterator it(ui->scopeBox->directory(), ui->scopeBox->iteratorFlags());
        while (it.hasNext())
            paths << it.next();
        break;
    }
    default:
        break;
    }
    return paths;
}

void ProcessDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    if (scope == ScopeBox::None)
        return;
    setEnabled(false);
    for (const QString &line : headerLines(scope))
        emit outputText(line);
    processFiles(scopePaths(scope));
    emit outputText(QString(closingRowLength(), QLatin1Char('~')));

    ui->scopeBox->saveSettings(settingsGroup);
    for (QComboBox *combo : {ui->comboExePath, ui->comboArgs}) {
        if (combo->currentText() != combo->itemText(0))
            pushComboHistory(combo);
    }
    {
        DSettings settings;
        saveOwnSettings(settings);
    }
    setEnabled(true);
    QDialog::done(QDialog::Accepted);
}

void ProcessDialog::processFiles(const QStringList &paths)
{
    const bool batch = ui->rbBatch->isChecked();
    ProcessCommandBuilder::Request request;
    request.executable = ui->comboExePath->currentText();
    request.arguments = ui->comboArgs->currentText();
    request.paths = paths;
    request.mode = batch ? ProcessCommandBuilder::Batch : ProcessCommandBuilder::Run;
    request.alternateSeparators = batch && !ui->cbSeparator->isHidden() && ui->cbSeparator->isChecked();
    request.fileNamesOnly = batch && ui->cbRelative->isChecked();
    const ProcessCommandBuilder builder(request);

    for (const QString &path : paths)
        emit outputFile(path, tr("Processed: %1").arg(QDir::toNativeSeparators(path)));

    if (batch) {
        // The document is left unsaved.
        if (mdiArea) {
            QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("batch"), true);
            mdiArea->addFile(file);
            file->document()->setText(builder.batchText());
        }
        emit outputText(tr("    Output to new 'batch' file - see editor"));
        return;
    }

    const CommandInterpreter::Result run = CommandInterpreter::run(builder.commands(), !ui->cbAutoClose->isChecked());
    if (!run.started)
        emit outputText(tr("    ERROR: %1").arg(run.error));
    else if (run.terminal.isEmpty())
        emit outputFile(run.logFile,
                        tr("    Submitted to run - no terminal found, see log file '%1' for progress")
                            .arg(QDir::toNativeSeparators(run.logFile)));
    else
        emit outputText(tr("    Submitted to run - see '%1' window for progress").arg(run.terminal));
}

void ProcessDialog::pushComboHistory(QComboBox *combo)
{
    ScopeBox::moveToTop(combo);
}

// Programs here carry no suffix: every file is offered, the executable ones listed first.
void ProcessDialog::on_pbBrowseExe_clicked()
{
    QFileDialog chooser(this, windowTitle(), ui->comboExePath->currentText(), tr("All Files (*)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setProxyModel(new ExecutablesFirstModel(&chooser));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    ui->comboExePath->setCurrentText(QDir::toNativeSeparators(chooser.selectedFiles().first()));
}

void ProcessDialog::on_comboExePath_currentTextChanged(const QString &text)
{
    if (executableExists(text)) {
        ui->comboExePath->setPalette(QPalette());
        return;
    }
    QPalette red = ui->comboExePath->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        red.setColor(group, QPalette::Text, Qt::red);
    ui->comboExePath->setPalette(red);
}
