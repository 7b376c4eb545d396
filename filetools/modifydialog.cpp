#include "filetools/modifydialog.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/run/offthread.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/savequestions.h"
#include "editor/toolwrites.h"
#include "search/toolprogressdialog.h"
#include "search/widgetbinding.h"
#include "ui_ModifyDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Modify);

QString fileName(const QSharedPointer<DFile> &file)
{
    return file->fileInfo.fileName();
}

} // namespace

ModifyDialog::ModifyDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::ModifyDialog)
{
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    properties.progressLabel = tr("Modifying files...");
    properties.closingRowLength = 8;
    properties.writesFiles = true;
    setupFrame(ScopeBox::Scopes(31), ui->scopeBox, true);
    ui->scopeBox->setModelFilesInFilesVisible(true);
    updateUi();
}

ModifyDialog::~ModifyDialog()
{
    delete ui;
}

QString ModifyDialog::actionsText() const
{
    QStringList pieces;
    for (const QCheckBox *box :
         {ui->cbEnsureNewlineAtEnd, ui->cbConvertTabs, ui->cbConvertCards, ui->cbCleanWhitespace}) {
        if (box->isChecked())
            pieces << QLatin1Char('\'') + box->text().remove(QLatin1Char('&')) + QLatin1Char('\'');
    }
    return pieces.join(QStringLiteral(" & "));
}

TextModifier::Options ModifyDialog::options() const
{
    TextModifier::Options chosen;
    chosen.ensureNewline = ui->cbEnsureNewlineAtEnd->isChecked();
    chosen.expandTabs = ui->cbConvertTabs->isChecked();
    chosen.convertCards = ui->cbConvertCards->isChecked();
    chosen.trimTrailing = ui->cbCleanWhitespace->isChecked();
    chosen.format = ui->comboConvertTo->currentIndex();
    chosen.forced = ui->cbConvertHard->isChecked();
    return chosen;
}

bool ModifyDialog::modifyDocument(Editor *editor, bool selectionOnly)
{
    changes.clear();
    errorText.clear();
    keptCards.clear();
    if (editor->isReadOnly()) {
        errorText = QStringLiteral("Read-only mode is active");
        return false;
    }
    const QTextCursor selection = editor->editCursor();
    bool failed = false;
    changes = TextModifier::modifyDocument(editor->document(), selectionOnly ? &selection : nullptr, options(),
                                           &keptCards, pauseFor(editor->file), &failed);
    if (failed)
        errorText = tr("out of memory");
    return !changes.isEmpty();
}

bool ModifyDialog::modifyText(QSharedPointer<DFile> file, bool checkOnly)
{
    errorText.clear();
    keptCards.clear();
    changes.clear();
    // An open document without unsaved changes shows what is on disk: it is read again first when
    // the file changed there.
    if (!ToolWrites::refreshClean(mdiArea, file)) {
        errorText = file->errorString;
        return false;
    }
    const TextModifier::Options chosen = options();
    QStringList found;
    QStringList kept;
    if (checkOnly) {
        showStep(file, tr("reading"));
        QString text;
        if (file->loadedDocument && !file->isDocumentModified()) {
            text = file->loadedDocument->linesText();
        } else {
            if (!file->streamLoaded && !callOffThread([file] { return file->stream(); })) {
                errorText = file->errorString;
                return false;
            }
            text = file->text(false);
            // A read that failed on the way must not pass for an empty file.
            if (text.isEmpty() && !file->errorString.isEmpty()) {
                errorText = file->errorString;
                return false;
            }
        }
        showStep(file, tr("checking"));
        changes = callOffThread([text, chosen]() mutable { return TextModifier::modifyText(text, chosen, true); });
        return !changes.isEmpty();
    }
    // Outside a run the write goes through the open documents as well.
    std::unique_ptr<ToolWrites> ownWrites;
    const ToolWrites *writes = toolWrites();
    if (!writes) {
        ownWrites = std::make_unique<ToolWrites>(mdiArea, windowTitle());
        writes = ownWrites.get();
    }
    bool changed = false;
    showStep(file, tr("modifying"));
    const SaveRequest::Outcome saved = writes->rewrite(
        file,
        [chosen, &found, &kept](const QString &text, EditSink &sink) {
            QString modified = text;
            found = TextModifier::modifyText(modified, chosen, false, &kept, &sink);
            return modified;
        },
        saveQuestions, pauseFor(file), &changed, &errorText);
    if (saved == SaveRequest::Canceled && progress())
        progress()->cancel();
    if (saved != SaveRequest::Saved || !changed)
        return false;
    changes = found;
    keptCards = kept;
    return true;
}

DocumentEditRun::Pause ModifyDialog::pauseFor(const QSharedPointer<DFile> &file)
{
    return [this, file](int percent) {
        showStep(file, tr("%1 %").arg(percent));
        QCoreApplication::processEvents();
    };
}

void ModifyDialog::showStep(const QSharedPointer<DFile> &file, const QString &step)
{
    if (progress())
        progress()->setLabelText(properties.progressLabel + QLatin1Char('\n') + tr("%1: %2").arg(fileName(file), step));
}

void ModifyDialog::updateUi()
{
    ui->frameConvert->setEnabled(ui->cbConvertCards->isChecked());
    if (QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(options().any() && ui->scopeBox->currentScope() != ScopeBox::None);
}

void ModifyDialog::on_cbCleanWhitespace_clicked()
{
    updateUi();
}

void ModifyDialog::on_cbEnsureNewlineAtEnd_clicked()
{
    updateUi();
}

void ModifyDialog::on_cbConvertTabs_clicked()
{
    updateUi();
}

void ModifyDialog::on_cbConvertCards_clicked()
{
    updateUi();
}

void ModifyDialog::loadOwnSettings(const DSettings &settings)
{
    ToolDialog::loadOwnSettings(settings);
    updateUi();
}

SettingBindings ModifyDialog::ownSettings() const
{
    return {WidgetBinding::checked(ui->cbEnsureNewlineAtEnd, ownKey("optNewline")),
            WidgetBinding::checked(ui->cbConvertTabs, ownKey("optExpandTabs")),
            WidgetBinding::checked(ui->cbCleanWhitespace, ownKey("optTrimSpaces")),
            WidgetBinding::checked(ui->cbConvertCards, ownKey("optConvertCards")),
            WidgetBinding::checked(ui->cbConvertHard, ownKey("optConvertCardsForced")),
            WidgetBinding::boundedIndex(ui->comboConvertTo, ownKey("optConvertCardsTo"))};
}

bool ModifyDialog::acceptRun()
{
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    if (scope == ScopeBox::None)
        return false;
    // A folder run shows a busy indicator; the selection and the active file are one step each.
    const bool single = scope == ScopeBox::CurrentSelection || scope == ScopeBox::ActiveFile;
    properties.progressSteps = scope == ScopeBox::FolderFiles ? ToolRun::Busy : single ? 1 : 0;
    if (scope == ScopeBox::ModelFiles && ui->scopeBox->inFiles() && modelFile) {
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        tr("With the 'In files' option set, modifications will be made directly to the model "
                           "files\nTHIS CANNOT BE UNDONE!\n\nOK to continue?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        // Files outside the model's folder are named, since they are written too.
        DFileTree *tree = modelFile->fileTree();
        QStringList outside;
        for (const QSharedPointer<DFile> &file : tree->allFiles(ui->scopeBox->maxIncludeLevel())) {
            const DFileTreeItem *item = tree->itemOf(file.data());
            if (item && tree->isOutsideRoot(item))
                outside << file->displayPath();
        }
        if (!outside.isEmpty())
            box.setDetailedText(outside.join(QLatin1Char('\n')));
        return box.exec() == QMessageBox::Ok;
    }
    if (scope == ScopeBox::FolderFiles) {
        const QString folder = ui->scopeBox->folder();
        if (folder.isEmpty() || !ui->scopeBox->directory().exists()) {
            QMessageBox::warning(this, windowTitle(), tr("Specified folder does not exist!\n'%1'").arg(folder));
            return false;
        }
        return QMessageBox::information(this, windowTitle(),
                                        tr("Modifications will be made directly to the files within the "
                                           "folder\nTHIS CANNOT BE UNDONE!\n\nOK to continue?"),
                                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
    }
    return true;
}

ToolJob::Lines ModifyDialog::headerLines(ScopeBox::Scope scope) const
{
    Q_UNUSED(scope)
    return {tr("Actions: %1").arg(actionsText())};
}

QStringList ModifyDialog::totalLines() const
{
    return {};
}

void ModifyDialog::reportFile(const QSharedPointer<DFile> &file, bool changed)
{
    QString line;
    if (changed)
        line = tr("Changed: '%1' (%2)").arg(fileName(file), changes.join(QStringLiteral(", ")));
    else if (!errorText.isEmpty())
        line = tr("ERROR: '%1' (%2)").arg(errorText, fileName(file));
    else
        line = tr("Skipped: '%1'").arg(fileName(file));
    report->file(file->path(), line);
    if (!keptCards.isEmpty()) {
        QStringList names = keptCards;
        names.removeDuplicates();
        report->file(file->path(),
                     tr("   Warning: %1 cards left as written, read by the solver in small field only (%2)")
                         .arg(keptCards.size())
                         .arg(names.join(QStringLiteral(", "))));
    }
}

void ModifyDialog::modifyWindowFile(const QSharedPointer<DFile> &file, MdiSubWindow *window, bool selectionOnly)
{
    reportFile(file, modifyDocument(window->editor, selectionOnly));
}

QString ModifyDialog::skipLine(const ScopeFiles::Entry &entry) const
{
    // Files that are not text are modified too; only a link out of the folder is left alone.
    if (entry.skip != ScopeFiles::OutsideFolder)
        return QString();
    return tr("ERROR: '%1' (%2)").arg(tr("outside the folder (symbolic link)"), fileName(entry.file));
}

void ModifyDialog::startWalk(const ScopeFiles::List &)
{
    runQuestions = std::make_unique<SaveQuestions>(this, SaveQuestions::ManyFiles, windowTitle());
    saveQuestions = runQuestions->asker();
}

void ModifyDialog::processEntry(const ScopeFiles::Entry &entry)
{
    switch (entry.kind) {
    case ScopeFiles::Selection:
    case ScopeFiles::OpenFile:
        modifyWindowFile(entry.file, entry.window, entry.kind == ScopeFiles::Selection);
        break;
    case ScopeFiles::ModelFile:
        modifyModelFile(entry.file);
        break;
    default:
        modifyFolderFile(entry.file);
        break;
    }
}

void ModifyDialog::endWalk()
{
    saveQuestions = SaveRequest::Ask();
    runQuestions.reset();
}

void ModifyDialog::openAndModify(const QSharedPointer<DFile> &file)
{
    if (file->type != DFile::NastranModel)
        file->setIsNastranModel(true);
    mdiArea->addFile(file);
    MdiSubWindow *window = mdiArea->subWindowForFile(file);
    if (!window) {
        changes.clear();
        keptCards.clear();
        errorText = tr("could not be opened in a window");
        reportFile(file, false);
        return;
    }
    modifyWindowFile(file, window, false);
}

void ModifyDialog::modifyModelFile(const QSharedPointer<DFile> &file)
{
    const bool inFiles = ui->scopeBox->inFiles();
    if (!inFiles && file->documentLoaded) {
        openAndModify(file);
    } else if (!modifyText(file, true)) {
        const QString line = errorText.isEmpty() ? tr("Skipped: %1").arg(fileName(file))
                                                 : tr("ERROR: %1 (%2)").arg(errorText, fileName(file));
        report->file(file->path(), line);
    } else if (inFiles) {
        reportFile(file, modifyText(file, false));
    } else {
        openAndModify(file);
    }
}

void ModifyDialog::modifyFolderFile(const QSharedPointer<DFile> &file)
{
    const bool wasStreamed = file->streamLoaded;
    reportFile(file, modifyText(file, false));
    // A folder can be large: the text of a file that was not in memory before is not kept.
    if (!wasStreamed)
        file->clearStream();
}
