#include "filetools/consolidatedialog.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/file/dfiletree.h"
#include "core/file/fileencoding.h"
#include "core/save/saverequest.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "editor/mdiarea.h"
#include "editor/returnmovesfocus.h"
#include "editor/savequestions.h"
#include "editor/toolwrites.h"
#include "editor/warnedtext.h"
#include "filetools/consolidateencoder.h"
#include "search/toolprogressdialog.h"
#include "search/widgetbinding.h"
#include "ui_ConsolidateDialog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextStream>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Consolidate);

const QLatin1Char lineFeed('\n');

} // namespace

ConsolidateDialog::ConsolidateDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::ConsolidateDialog)
{
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, {ui->leFilePath});
    properties.progressLabel = tr("Consolidating files...");
    properties.cancelLine.clear();
    properties.closingRowLength = 8;
    setupFrame(ScopeBox::AllFiles | ScopeBox::ModelFiles | ScopeBox::FolderFiles, ui->scopeBox, true);
    connect(ui->rbSaveFile, &QRadioButton::toggled, ui->wSaveToFile, &QWidget::setVisible);
    ui->rbSaveFile->setChecked(true);
    ui->rbNewWindow->setChecked(true);
}

ConsolidateDialog::~ConsolidateDialog()
{
    delete ui;
}

QString ConsolidateDialog::tagString()
{
    return SettingsTable::tagString();
}

QString ConsolidateDialog::outputPath() const
{
    return QDir::fromNativeSeparators(ui->leFilePath->text());
}

void ConsolidateDialog::loadOwnSettings(const DSettings &settings)
{
    ui->labelTag->setText(QLatin1Char('[') + tagString() + QLatin1Char(']'));
    ToolDialog::loadOwnSettings(settings);
}

SettingBindings ConsolidateDialog::ownSettings() const
{
    // A false "saveToFile" leaves the output choice as it is: the checked radio button stays.
    return {WidgetBinding::checked(ui->rbSaveFile, ownKey("saveToFile")),
            WidgetBinding::text(ui->leFilePath, ownKey("saveFilePath")),
            WidgetBinding::checked(ui->cbAddTags, ownKey("addTags"), true)};
}

ToolJob::Lines ConsolidateDialog::headerLines(ScopeBox::Scope scope) const
{
    const int count = scope == ScopeBox::AllFiles ? ScopeFiles::openWindows(mdiArea).size() : 0;
    const int levels = scope == ScopeBox::ModelFiles ? ui->scopeBox->maxIncludeLevel() : 0;
    return {headerLine(scope, runTarget, count, levels)};
}

QStringList ConsolidateDialog::totalLines() const
{
    return {};
}

QString ConsolidateDialog::headerLine(ScopeBox::Scope scope, const QString &target, int count, int levels) const
{
    switch (scope) {
    case ScopeBox::ModelFiles:
        return tr("Actions: Consolidate active model with INCLUDE's (%1 level%2) to %3")
            .arg(levels == 0 ? tr("All") : QString::number(levels), levels == 1 ? QString() : QStringLiteral("s"),
                 target);
    case ScopeBox::FolderFiles:
        return tr("Actions: Consolidate folder of files (path=%1; filter=%2; subfolders=%3) to %4")
            .arg(ui->scopeBox->folder(), ui->scopeBox->fileFilter(),
                 ui->scopeBox->includeSubfolders() ? QStringLiteral("True") : QStringLiteral("False"), target);
    default:
        return tr("Actions: Consolidate all open files (%1 file%2) to %3")
            .arg(QString::number(count), count > 1 ? QStringLiteral("s") : QString(), target);
    }
}

bool ConsolidateDialog::checkOutput(ScopeBox::Scope scope)
{
    const QString path = outputPath();
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    // Checked without touching the file: it is written only when the run has ended.
    QString reason;
    if (path.isEmpty())
        reason = tr("No output file is given.");
    else if (info.isDir())
        reason = tr("It is a folder.");
    else if (!folder.isDir())
        reason = tr("Its folder does not exist.");
    else if (!folder.isWritable())
        reason = tr("Its folder may not be written to.");
    else if (info.exists() && !info.isWritable())
        reason = tr("The file may not be written to.");
    if (!reason.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        tr("Cannot write to file:\n%1").arg(ui->leFilePath->text()), QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
        return false;
    }
    // The folder's files are known when the run walks it, and the output is left out then.
    const QVector<ScopeFiles::Entry> inputs = scope == ScopeBox::FolderFiles
        ? QVector<ScopeFiles::Entry>()
        : ScopeFiles::list(*ui->scopeBox, mdiArea, modelFile).entries;
    for (const ScopeFiles::Entry &input : inputs) {
        const QSharedPointer<DFile> &file = input.file;
        if (!file->isNew && QFileInfo(file->path()) == info) {
            QMessageBox::warning(
                this, windowTitle(),
                tr("The output file is one of the files to consolidate:\n%1").arg(QDir::toNativeSeparators(path)));
            return false;
        }
    }
    return true;
}

QByteArray ConsolidateDialog::encoded(const QString &text, const DFile *setupFile) const
{
    QByteArray bytes;
    // Reserved before the buffer opens, which empties it: the room stays. One byte a character
    // covers a text of one-byte characters; more grows it in place.
    bytes.reserve(text.size() + 64);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ConsolidateEncoder encoder(&buffer, setupFile);
    encoder.write(text);
    encoder.finish();
    return bytes;
}

bool ConsolidateDialog::acceptRun()
{
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    if (scope == ScopeBox::None)
        return false;
    // The model is expanded as one entry through its whole tree: a busy indicator.
    properties.progressSteps = scope == ScopeBox::ModelFiles ? ToolRun::Busy : 0;
    if (scope == ScopeBox::FolderFiles && (ui->scopeBox->folder().isEmpty() || !ui->scopeBox->directory().exists())) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Specified folder does not exist:\n%1").arg(ui->scopeBox->folder()));
        return false;
    }
    const bool toFile = ui->rbSaveFile->isChecked();
    if (!toFile && !ui->rbNewWindow->isChecked())
        return false;
    if (toFile && !checkOutput(scope))
        return false;
    runTarget = toFile ? tr("new file (%1)").arg(ui->leFilePath->text()) : tr("new window");
    return true;
}

ScopeFiles::Request ConsolidateDialog::scopeRequest() const
{
    // The model is expanded as a whole; a folder's files are read from disk, the output left out.
    // Every file is read; what cannot be is reported by the consolidation itself.
    ScopeFiles::Request request;
    request.model = ScopeFiles::WholeModel;
    request.pathsOnly = true;
    request.textOnly = false;
    if (ui->rbSaveFile->isChecked()) {
        const QFileInfo output(outputPath());
        request.leftOut = [output](const QString &path) { return QFileInfo(path) == output; };
    }
    return request;
}

void ConsolidateDialog::startWalk(const ScopeFiles::List &list)
{
    // Help asked for in it is help on the tool.
    progress()->setObjectName(objectName());
    lineScope = list.scope;
    lineFolder = ui->scopeBox->folder();
    runLevels = ui->scopeBox->maxIncludeLevel();
    replacedSources.clear();
    runText.clear();
    runStream = std::make_unique<QTextStream>(&runText);
    runEncoder.reset();
    runWriter.reset();
    const DFile *setupFile = list.scope == ScopeBox::ModelFiles && modelFile ? modelFile.data() : nullptr;
    // The model's encoding, mark and line ends are those its text is read with: read before the
    // output takes them (the walk takes that text).
    if (setupFile)
        modelFile->text(true);
    if (ui->rbSaveFile->isChecked())
        openOutput(setupFile);
}

void ConsolidateDialog::openOutput(const DFile *setupFile)
{
    // The text goes to the file's new contents as the walk writes it; they replace the file's old
    // bytes only when the run has ended and its questions are answered. A writer that cannot be
    // opened leaves the text to be written whole at the end, which reports why it fails.
    auto writer = std::make_unique<FileWriter>(outputPath());
    if (!writer->open())
        return;
    runWriter = std::move(writer);
    runEncoder = std::make_unique<ConsolidateEncoder>(runWriter->device(), setupFile);
}

void ConsolidateDialog::put(QTextStream &out, const QStringRef &text)
{
    if (&out != runStream.get() || !runEncoder) {
        out << text;
        return;
    }
    // A file's text is encoded straight from where it is; what the walk wrote before it goes first.
    drainRunText();
    runEncoder->write(text);
}

void ConsolidateDialog::drainRunText()
{
    if (runText.isEmpty())
        return;
    runEncoder->write(runText);
    runText.truncate(0);
}

void ConsolidateDialog::processEntry(const ScopeFiles::Entry &entry)
{
    const bool tags = ui->cbAddTags->isChecked();
    switch (entry.kind) {
    case ScopeFiles::ModelFile:
        consolidateModel(entry.file, *runStream, runLevels, tags);
        break;
    case ScopeFiles::FolderFile:
        consolidateFolderFile(entry.path, *runStream, tags);
        break;
    default:
        consolidateOpenFile(entry.file, *runStream, tags);
        break;
    }
}

void ConsolidateDialog::endWalk()
{
    runStream->flush();
    if (runEncoder) {
        drainRunText();
        // A failed write leaves the file as it was: its error is known before anything is committed.
        const QString failure = runEncoder->finish()       ? QString()
            : runWriter->device()->errorString().isEmpty() ? tr("The file could not be written.")
                                                           : runWriter->device()->errorString();
        runEncoder.reset();
        commitOutput(failure);
    } else {
        writeOutput(runText);
    }
    runStream.reset();
    runText.clear();
}

void ConsolidateDialog::commitOutput(const QString &failure)
{
    const std::unique_ptr<FileWriter> writer = std::move(runWriter);
    SaveQuestions questions(this, SaveQuestions::ManyFiles, windowTitle());
    const QSharedPointer<DFile> output = DFileFactory::getFile(outputPath(), false);
    SaveRequest saving(output, SaveRequest::Given, questions.asker());
    addSources(saving);
    QString error;
    if (saving.confirm() != SaveRequest::Saved)
        error = saving.error();
    else if (!failure.isEmpty())
        error = failure;
    else if (writer->commit() != FileWriter::Saved)
        error = writer->errorString();
    if (!error.isEmpty()) {
        writer->discard();
        report->text(tr("ERROR: %1 (%2)").arg(error, QDir::toNativeSeparators(outputPath())));
    } else if (toolWrites()) {
        toolWrites()->fileWritten(output);
    }
}

void ConsolidateDialog::addSources(SaveRequest &saving) const
{
    for (const ReplacedSource &source : qAsConst(replacedSources))
        saving.addSource(QDir::toNativeSeparators(source.path), true, source.mib);
}

void ConsolidateDialog::writeOutput(const QString &text)
{
    const bool model = lineScope == ScopeBox::ModelFiles && modelFile;
    if (ui->rbSaveFile->isChecked()) {
        SaveQuestions questions(this, SaveQuestions::ManyFiles, windowTitle());
        const QSharedPointer<DFile> output = DFileFactory::getFile(outputPath(), false);
        SaveRequest saving(output, SaveRequest::Given, questions.asker());
        addSources(saving);
        if (saving.write(encoded(text, model ? modelFile.data() : nullptr)) != SaveRequest::Saved)
            report->text(tr("ERROR: %1 (%2)").arg(saving.error(), QDir::toNativeSeparators(outputPath())));
        else if (toolWrites())
            toolWrites()->fileWritten(output);
    } else if (mdiArea) {
        progress()->setLabelText(tr("Loading consolidated file..."));
        progress()->setValue(progress()->value() + 1);
        QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("consolidated"), true);
        if (model) {
            // It stays a new, unsaved file: only the kind and the encoding are taken over.
            file->type = modelFile->type;
            file->typeSetManually = modelFile->typeSetManually;
            file->encoding = modelFile->encoding;
            file->hasBom = modelFile->hasBom;
        }
        mdiArea->addFile(file);
        file->document()->setText(text);
        progress()->setValue(progress()->value() + 1);
    }
}

void ConsolidateDialog::consolidateFiles(const QList<QSharedPointer<DFile>> &files, QTextStream &out, bool tags)
{
    lineScope = ScopeBox::AllFiles;
    for (const QSharedPointer<DFile> &file : files)
        consolidateOpenFile(file, out, tags);
    out.flush();
}

void ConsolidateDialog::consolidateFiles(const QStringList &paths, QTextStream &out, bool tags)
{
    lineScope = ScopeBox::FolderFiles;
    lineFolder = ui->scopeBox->folder();
    for (const QString &path : paths)
        consolidateFolderFile(path, out, tags);
    out.flush();
}

void ConsolidateDialog::consolidateOpenFile(const QSharedPointer<DFile> &file, QTextStream &out, bool tags)
{
    const QString tag = tags ? tagString() : QString();
    const QString path = QDir::toNativeSeparators(file->path());
    if (tags)
        out << tag << "_start: " << path << lineFeed;
    put(out, file->text(true));
    out << lineFeed;
    noteSource(file);
    fileConsolidated(file->path());
    if (tags)
        out << tag << "_end: " << path << lineFeed;
}

void ConsolidateDialog::consolidateFolderFile(const QString &path, QTextStream &out, bool tags)
{
    const QString tag = tags ? tagString() : QString();
    if (tags)
        out << tag << "_start: " << path << lineFeed;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const int mib = SettingsTable::encodingMib();
        const FileEncoding::Decoded decoded = FileEncoding::decode(&file, mib, SettingsTable::unicodeBom() != 3, true);
        put(out, decoded.text);
        out << lineFeed;
        file.close();
        if (decoded.replaced)
            replacedSources.append({path, decoded.mib});
        fileConsolidated(path);
    } else {
        const QString error = QStringLiteral("cannot open file!");
        if (tags)
            out << tag << "_ERROR: " << error << lineFeed;
        fileConsolidated(path, error);
    }
    if (tags)
        out << tag << "_end: " << path << lineFeed;
}

void ConsolidateDialog::consolidateModel(QSharedPointer<DFile> model, QTextStream &out, int levels, bool tags)
{
    lineScope = ScopeBox::ModelFiles;
    lineModelFolder = QFileInfo(model->path()).absolutePath();
    const QString tag = tags ? tagString() : QString();
    DFileTree *tree = model->fileTree();
    // The statements' positions must be those of the texts read now.
    tree->refreshNow();

    // The file being written, the position up to which its text is out, and its tree item; the
    // files it is nested in wait on the stack with the position after their statement.
    struct Level
    {
        QSharedPointer<DFile> file;
        DFileTreeItem *item;
        QString text;
        int position;
        // The text was read for the walk: it goes again once the file is written.
        bool readHere;
    };
    const QModelIndex top = tree->index(0, 0);
    Level current {model, tree->itemFromIndex(top), model->text(true), 0, false};
    noteSource(model);
    QVector<Level> stack;
    const auto close = [&]() {
        if (current.item->fileExists()) {
            put(out, current.text.midRef(current.position));
            out << lineFeed;
        } else {
            fileConsolidated(current.file->path(), QStringLiteral("File not found!"));
            if (tags)
                out << tag << "_ERROR: File not found!" << lineFeed;
        }
        if (tags)
            out << tag << "_end: INCLUDE '" << current.item->includePath << '\'' << lineFeed;
        if (current.readHere) {
            current.text.clear();
            dropReadText(*current.file);
        }
        current = stack.takeLast();
    };

    fileConsolidated(model->path());
    int skipBelow = -1; // the subtree of an item left as written is not walked
    for (QModelIndex index = tree->nextIndex(top, levels, true); index.isValid() && index != top;
         index = tree->nextIndex(index, levels, true)) {
        DFileTreeItem *item = tree->itemFromIndex(index);
        const int depth = tree->depth(index);
        if (skipBelow >= 0 && depth > skipBelow)
            continue;
        skipBelow = -1;
        if (!item->enabled || (levels != 0 && depth > levels)) {
            skipBelow = depth;
            continue;
        }
        const QSharedPointer<DFile> file = tree->fileAt(index);
        const QString path = file ? file->path() : item->includePath;
        QString problem;
        if (!item->fileExists())
            problem = tr("File not found!");
        else if (!file->isText)
            problem = tr("not a text file");
        else if (item->recursive)
            problem = tr("INCLUDE cycle, not expanded");
        if (!problem.isEmpty()) {
            fileConsolidated(path, problem);
            skipBelow = depth;
            continue;
        }

        if (ToolProgressDialog *bar = progress())
            bar->setValue(bar->value() + 1);
        if (pollCancel())
            break;

        while (stack.size() >= depth)
            close();
        // The statement must still stand where the tree found it.
        const QRegularExpressionMatch match = tree->includeExpression.match(
            current.text, item->matchStart, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!match.hasMatch() || match.capturedLength() != item->matchLength) {
            fileConsolidated(path,
                             tr("INCLUDE statement moved, not expanded; refresh the model and consolidate again"));
            skipBelow = depth;
            continue;
        }
        put(out, current.text.midRef(current.position, item->matchStart - current.position));
        fileConsolidated(path);
        if (tags)
            out << tag << "_start: INCLUDE '" << item->includePath << '\'' << lineFeed;
        current.position = item->matchStart + item->matchLength + 1;
        stack.append(current);
        const bool readHere = !holdsText(*file);
        current = Level {file, item, file->text(true), 0, readHere};
        noteSource(file);
    }
    while (!stack.isEmpty())
        close();
    put(out, current.text.midRef(qMin(current.position, current.text.size())));
    out.flush();
}

bool ConsolidateDialog::holdsText(const DFile &file)
{
    return file.loadedDocument || (file.streamLoaded && !file.isExternallyChanged);
}

void ConsolidateDialog::dropReadText(DFile &file)
{
    // Only a text that is the file's on disk: one set by hand and not saved stays.
    if (!file.loadedDocument && !file.isStreamModified)
        file.clearStream();
}

void ConsolidateDialog::noteSource(const QSharedPointer<DFile> &file)
{
    if (file && file->bytesReplaced)
        replacedSources.append({file->path(), file->encoding});
}

void ConsolidateDialog::fileConsolidated(const QString &path, const QString &error)
{
    if (!error.isEmpty()) {
        report->text(tr("ERROR: %1 (%2)").arg(error, QDir::toNativeSeparators(path)));
        return;
    }
    QString shown;
    if (lineScope == ScopeBox::ModelFiles)
        shown = QDir(lineModelFolder).relativeFilePath(path);
    else if (lineScope == ScopeBox::FolderFiles)
        shown = QDir(lineFolder).relativeFilePath(path);
    else
        shown = path;
    report->file(path, tr("Consolidated: %1").arg(QDir::toNativeSeparators(shown)));
}

void ConsolidateDialog::on_pbBrowseSaveFile_clicked()
{
    const QString start = ui->leFilePath->text();
    QString filter = DUtilities::selectedSaveFilter(start);
    const QString path = QFileDialog::getSaveFileName(this, QCoreApplication::applicationName() + " - Save As...",
                                                      start, DUtilities::saveFileFilters(), &filter);
    if (!path.isEmpty())
        ui->leFilePath->setText(QDir::toNativeSeparators(path));
}

void ConsolidateDialog::on_leFilePath_textChanged(const QString &text)
{
    const QFileInfo info(QDir::fromNativeSeparators(text));
    WarnedText::show(ui->leFilePath, info.baseName().isEmpty() || info.suffix().isEmpty() || info.isDir());
}
