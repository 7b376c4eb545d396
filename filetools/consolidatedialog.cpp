#include "filetools/consolidatedialog.h"

#include "core/ddocument.h"
#include "core/dfile.h"
#include "core/dfilefactory.h"
#include "core/dfiletree.h"
#include "core/dsettings.h"
#include "core/dutilities.h"
#include "core/fileencoding.h"
#include "core/filesave.h"
#include "core/settingstable.h"
#include "editor/mdiarea.h"
#include "editor/returnmovesfocus.h"
#include "editor/savequestions.h"
#include "ui_ConsolidateDialog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTextStream>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::Consolidate);

const QString keySaveToFile = keyGroup + QStringLiteral("saveToFile");
const QString keySaveFilePath = keyGroup + QStringLiteral("saveFilePath");
const QString keyAddTags = keyGroup + QStringLiteral("addTags");

const QLatin1Char lineFeed('\n');

} // namespace

ConsolidateDialog::ConsolidateDialog(MdiArea *mdiArea, QWidget *parent)
    : ToolDialog(mdiArea, keyGroup, parent), ui(new Ui::ConsolidateDialog)
{
    Q_INIT_RESOURCE(filetools);
    ui->setupUi(this);
    ReturnMovesFocus::install(this, {ui->leFilePath});
    setupFrame(ScopeBox::AllFiles | ScopeBox::ModelFiles | ScopeBox::FolderFiles, ui->scopeBox, true);
    connect(ui->rbSaveFile, &QRadioButton::toggled, ui->wSaveToFile, &QWidget::setVisible);
    ui->rbSaveFile->setChecked(true);
    ui->rbNewWindow->setChecked(true);
    progressDialog = new QProgressDialog(this);
    // Help asked for in it is help on the tool.
    progressDialog->setObjectName(objectName());
    progressDialog->setWindowModality(Qt::WindowModal);
    progressDialog->reset();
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
    if (settings.value(keySaveToFile, false).toBool())
        ui->rbSaveFile->setChecked(true);
    ui->leFilePath->setText(settings.value(keySaveFilePath).toString());
    ui->cbAddTags->setChecked(settings.value(keyAddTags, true).toBool());
}

void ConsolidateDialog::saveOwnSettings(DSettings &settings) const
{
    settings.setValue(keySaveToFile, ui->rbSaveFile->isChecked());
    settings.setValue(keySaveFilePath, ui->leFilePath->text());
    settings.setValue(keyAddTags, ui->cbAddTags->isChecked());
}

QString ConsolidateDialog::progressLabel() const
{
    return tr("Consolidating files...");
}

QStringList ConsolidateDialog::headerLines(ScopeBox::Scope scope) const
{
    Q_UNUSED(scope)
    return {};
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
    if (path.isEmpty() || info.isDir() || !folder.isDir() || !folder.isWritable()
        || (info.exists() && !info.isWritable())) {
        QMessageBox::warning(this, windowTitle(), tr("Cannot write to file:\n%1").arg(ui->leFilePath->text()));
        return false;
    }
    QList<QSharedPointer<DFile>> inputs;
    if (scope == ScopeBox::ModelFiles && modelFile) {
        for (const QSharedPointer<DFile> &file : modelFile->fileTree()->allFiles(ui->scopeBox->maxIncludeLevel()))
            inputs << file;
    } else if (scope == ScopeBox::AllFiles && mdiArea) {
        inputs = mdiArea->fileList;
    }
    for (const QSharedPointer<DFile> &file : qAsConst(inputs)) {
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
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    DFile::setupWriteStream(stream, setupFile);
    // The device's text mode translates line ends on Windows only; CR LF is written here.
    const bool crlf = buffer.isTextModeEnabled();
    buffer.setTextModeEnabled(false);
    if (crlf)
        stream << QString(text).replace(lineFeed, QLatin1String("\r\n"));
    else
        stream << text;
    stream.flush();
    return bytes;
}

void ConsolidateDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    const ScopeBox::Scope scope = ui->scopeBox->currentScope();
    if (scope == ScopeBox::None)
        return;
    if (scope == ScopeBox::FolderFiles && (ui->scopeBox->folder().isEmpty() || !ui->scopeBox->directory().exists())) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Specified folder does not exist:\n%1").arg(ui->scopeBox->folder()));
        return;
    }
    const bool toFile = ui->rbSaveFile->isChecked();
    if (!toFile && !ui->rbNewWindow->isChecked())
        return;
    if (toFile && !checkOutput(scope))
        return;
    const QString target = toFile ? tr("new file (%1)").arg(ui->leFilePath->text()) : tr("new window");

    setEnabled(false);
    progressDialog->reset();
    progressDialog->setEnabled(true);
    progressDialog->setLabelText(tr("Consolidating files..."));
    progressDialog->setMaximum(1);
    progressDialog->setValue(0);

    QString text;
    QTextStream out(&text);
    const bool tags = ui->cbAddTags->isChecked();
    replacedSources.clear();
    switch (scope) {
    case ScopeBox::ModelFiles: {
        const int levels = ui->scopeBox->maxIncludeLevel();
        emit outputText(headerLine(scope, target, 0, levels));
        progressDialog->setMaximum(0);
        if (modelFile)
            consolidateModel(modelFile, out, levels, tags);
        break;
    }
    case ScopeBox::FolderFiles: {
        emit outputText(headerLine(scope, target, 0, 0));
        const QFileInfo output(outputPath());
        QStringList paths;
        QDirIterator it(ui->scopeBox->directory(), ui->scopeBox->iteratorFlags());
        while (it.hasNext()) {
            const QString path = it.next();
            if (!toFile || QFileInfo(path) != output)
                paths << path;
        }
        consolidateFiles(paths, out, tags);
        break;
    }
    default: {
        const QList<QSharedPointer<DFile>> files = mdiArea ? mdiArea->fileList : QList<QSharedPointer<DFile>>();
        emit outputText(headerLine(scope, target, files.size(), 0));
        consolidateFiles(files, out, tags);
        break;
    }
    }
    out.flush();

    if (toFile) {
        const DFile *setupFile = scope == ScopeBox::ModelFiles ? modelFile.data() : nullptr;
        SaveQuestions questions(this, SaveQuestions::ManyFiles, windowTitle());
        FileSave saving(DFileFactory::getFile(outputPath(), false), FileSave::Given, questions.asker());
        for (const ReplacedSource &source : qAsConst(replacedSources))
            saving.addSource(QDir::toNativeSeparators(source.path), true, source.mib);
        if (saving.write(encoded(text, setupFile)) != FileSave::Saved)
            emit outputText(tr("ERROR: %1 (%2)").arg(saving.error(), QDir::toNativeSeparators(outputPath())));
    } else if (mdiArea) {
        progressDialog->setLabelText(tr("Loading consolidated file..."));
        progressDialog->setValue(progressDialog->value() + 1);
        QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("consolidated"), true);
        if (scope == ScopeBox::ModelFiles && modelFile) {
            // It stays a new, unsaved file: only the kind and the encoding are taken over.
            file->type = modelFile->type;
            file->typeSetManually = modelFile->typeSetManually;
            file->encoding = modelFile->encoding;
            file->hasBom = modelFile->hasBom;
        }
        mdiArea->addFile(file);
        file->document()->setText(text);
        progressDialog->setValue(progressDialog->value() + 1);
    }
    emit outputText(QStringLiteral("~~~~~~~~"));

    ui->scopeBox->saveSettings(settingsGroup);
    {
        DSettings settings;
        saveOwnSettings(settings);
    }
    progressDialog->reset();
    setEnabled(true);
    QDialog::done(QDialog::Accepted);
}

void ConsolidateDialog::consolidateFiles(const QList<QSharedPointer<DFile>> &files, QTextStream &out, bool tags)
{
    lineScope = ScopeBox::AllFiles;
    const QString tag = tags ? tagString() : QString();
    progressDialog->setMaximum(progressDialog->maximum() + files.size());
    for (const QSharedPointer<DFile> &file : files) {
        const QString path = QDir::toNativeSeparators(file->path());
        if (tags)
            out << tag << "_start: " << path << lineFeed;
        out << file->text(true) << lineFeed;
        noteSource(file);
        fileConsolidated(file->path());
        if (tags)
            out << tag << "_end: " << path << lineFeed;
        progressDialog->setValue(progressDialog->value() + 1);
    }
    out.flush();
}

void ConsolidateDialog::consolidateFiles(const QStringList &paths, QTextStream &out, bool tags)
{
    lineScope = ScopeBox::FolderFiles;
    lineFolder = ui->scopeBox->folder();
    const QString tag = tags ? tagString() : QString();
    progressDialog->setMaximum(progressDialog->maximum() + paths.size());
    for (const QString &path : paths) {
        if (tags)
            out << tag << "_start: " << path << lineFeed;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const int mib = SettingsTable::encodingMib();
            const FileEncoding::Decoded decoded
                = FileEncoding::decode(&file, mib, SettingsTable::unicodeBom() != 3, true);
            out << decoded.text << lineFeed;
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
        progressDialog->setValue(progressDialog->value() + 1);
    }
    out.flush();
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
    };
    const QModelIndex top = tree->index(0, 0);
    Level current {model, tree->itemFromIndex(top), model->text(true), 0};
    noteSource(model);
    QVector<Level> stack;
    const auto close = [&]() {
        if (current.item->fileExists()) {
            out << current.text.midRef(current.position) << lineFeed;
        } else {
            fileConsolidated(current.file->path(), QStringLiteral("File not found!"));
            if (tags)
                out << tag << "_ERROR: File not found!" << lineFeed;
        }
        if (tags)
            out << tag << "_end: INCLUDE '" << current.item->includePath << '\'' << lineFeed;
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

        progressDialog->setValue(progressDialog->value() + 1);
        QCoreApplication::processEvents();
        if (progressDialog->wasCanceled())
            break;

        while (stack.size() >= depth)
            close();
        // The statement must still stand where the tree found it.
        const QRegularExpressionMatch match = tree->includeExpression.match(
            current.text, item->matchStart, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!match.hasMatch() || match.capturedLength() != item->matchLength) {
            fileConsolidated(path, tr("INCLUDE statement moved, not expanded"));
            skipBelow = depth;
            continue;
        }
        out << current.text.midRef(current.position, item->matchStart - current.position);
        fileConsolidated(path);
        if (tags)
            out << tag << "_start: INCLUDE '" << item->includePath << '\'' << lineFeed;
        current.position = item->matchStart + item->matchLength + 1;
        stack.append(current);
        current = Level {file, item, file->text(true), 0};
        noteSource(file);
    }
    while (!stack.isEmpty())
        close();
    out << current.text.midRef(qMin(current.position, current.text.size()));
    out.flush();
}

void ConsolidateDialog::noteSource(const QSharedPointer<DFile> &file)
{
    if (file && file->bytesReplaced)
        replacedSources.append({file->path(), file->encoding});
}

void ConsolidateDialog::fileConsolidated(const QString &path, const QString &error)
{
    if (!error.isEmpty()) {
        emit outputText(tr("ERROR: %1 (%2)").arg(error, QDir::toNativeSeparators(path)));
        return;
    }
    QString shown;
    if (lineScope == ScopeBox::ModelFiles)
        shown = QDir(lineModelFolder).relativeFilePath(path);
    else if (lineScope == ScopeBox::FolderFiles)
        shown = QDir(lineFolder).relativeFilePath(path);
    else
        shown = path;
    emit outputFile(path, tr("Consolidated: %1").arg(QDir::toNativeSeparators(shown)));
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
    if (!info.baseName().isEmpty() && !info.suffix().isEmpty() && !info.isDir()) {
        ui->leFilePath->setPalette(QPalette());
        return;
    }
    QPalette red = ui->leFilePath->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        red.setColor(group, QPalette::Text, Qt::red);
    ui->leFilePath->setPalette(red);
}
