/*
 * Builds the consolidated text in a stream and reports what happened to each file. An open file or
 * a folder file is one pass of marker, text, line feed and marker. A model is walked through its
 * include tree with a stack of half-written files, so that a nested file's text lands where its
 * statement stood. File texts pass through put, which a run can redirect, while markers and line
 * feeds go straight to the stream. The naming mode set by each add method decides how fileLine
 * shows paths.
 */
#include "filetools/consolidation.h"

#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/file/fileencoding.h"
#include "core/file/regularfile.h"
#include "core/settings/settingstable.h"
#include "search/toolreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Line ends are written as plain LF; where the output wants CR LF, ConsolidateEncoder translates
// them.
const QLatin1Char lineFeed('\n');

} // namespace

Consolidation::Consolidation(ToolReport &report, bool tags, const QString &folder, const Hooks &hooks)
    : report(report), tags(tags), tag(tags ? SettingsTable::tagString() : QString()), folder(folder), hooks(hooks)
{
}

// The hook receives just the files' texts. A hook that writes elsewhere must first move out what
// already stands in the stream, as ConsolidateJob::putFileText does, or markers and texts change
// their order.
void Consolidation::put(QTextStream &out, const QStringRef &text)
{
    if (hooks.fileText)
        hooks.fileText(out, text);
    else
        out << text;
}

void Consolidation::addOpenFile(const QSharedPointer<DFile> &file, QTextStream &out)
{
    naming = ByPath;
    const QString path = QDir::toNativeSeparators(file->path());
    if (tags)
        out << tag << "_start: " << path << lineFeed;
    // The line feed after the text is unconditional, so that the next marker or file starts on its
    // own line: "abc" becomes "abc" plus LF, and a text already ending in LF gains an empty line.
    put(out, file->text(true));
    out << lineFeed;
    noteSource(file);
    fileLine(file->path());
    if (tags)
        out << tag << "_end: " << path << lineFeed;
}

// A file that cannot be opened still gets its start and end markers, with an ERROR line between
// them, so the markers stay paired.
void Consolidation::addFolderFile(const QString &path, QTextStream &out)
{
    naming = ByFolder;
    if (tags)
        out << tag << "_start: " << path << lineFeed;
    QFile file(path);
    QString openError;
    if (RegularFile::openForReading(file, &openError)) {
        const int mib = SettingsTable::encodingMib();
        const FileEncoding::Decoded decoded = FileEncoding::decode(&file, mib, SettingsTable::unicodeBom() != 3, true);
        put(out, decoded.text);
        out << lineFeed;
        file.close();
        // The encoding noted is the one the decoder reports, not the one asked for.
        if (decoded.replaced)
            replaced.append({path, decoded.mib});
        fileLine(path);
    } else {
        const QString error = QStringLiteral("cannot open file!");
        if (tags)
            out << tag << "_ERROR: " << error << lineFeed;
        fileLine(path, error);
    }
    if (tags)
        out << tag << "_end: " << path << lineFeed;
}

void Consolidation::addModel(const QSharedPointer<DFile> &model, QTextStream &out, int levels)
{
    naming = ByModelFolder;
    modelFolder = QFileInfo(model->path()).absolutePath();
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
    // The model is level 0 and is not on the stack while it is current. It has no closing step,
    // hence no end marker and no added line feed.
    const QModelIndex top = tree->index(0, 0);
    Level current {model, tree->itemFromIndex(top), model->text(true), 0, false};
    noteSource(model);
    QVector<Level> stack;
    // Ends the current file: writes the rest of its text after its last expanded statement, then
    // returns to the file that includes it. The rest must be out before the text is dropped, since
    // midRef only points into it.
    const auto close = [&]() {
        if (current.item->fileExists()) {
            put(out, current.text.midRef(current.position));
            out << lineFeed;
        } else {
            fileLine(current.file->path(), QStringLiteral("File not found!"));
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

    fileLine(model->path());
    // Example: an item refused at depth 2 sets this to 2, so items at depth 3 and more are passed
    // over until one at depth 2 or less comes.
    int skipBelow = -1; // the subtree of an item left as written is not walked
    for (QModelIndex index = tree->nextIndex(top, levels, true); index.isValid() && index != top;
         index = tree->nextIndex(index, levels, true)) {
        DFileTreeItem *item = tree->itemFromIndex(index);
        const int depth = tree->depth(index);
        if (skipBelow >= 0 && depth > skipBelow)
            continue;
        skipBelow = -1;
        // Nothing is reported and the position does not move, so the statement is copied unchanged
        // with the text around it.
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
            fileLine(path, problem);
            skipBelow = depth;
            continue;
        }

        // Asked before anything of this file is written. After a cancel the open levels are still
        // closed below, and ConsolidateJob::finish throws the result away.
        if (hooks.nextFile && hooks.nextFile()) {
            modelCanceled = true;
            break;
        }

        // Leaves depth - 1 files on the stack, which makes the including file current. Going from
        // an item at depth 3 to one at depth 1 closes three files and returns to the model.
        while (stack.size() >= depth)
            close();
        // The statement must still stand where the tree found it.
        const QRegularExpressionMatch match = tree->includeExpression.match(
            current.text, item->matchStart, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        // Matching at the exact position with the same length guards against cutting the wrong
        // characters out of a text that differs from the one the tree was built from.
        if (!match.hasMatch() || match.capturedLength() != item->matchLength) {
            fileLine(path, tr("INCLUDE statement moved, not expanded; refresh the model and consolidate again"));
            skipBelow = depth;
            continue;
        }
        put(out, current.text.midRef(current.position, item->matchStart - current.position));
        fileLine(path);
        ++expanded;
        if (tags)
            out << tag << "_start: INCLUDE '" << item->includePath << '\'' << lineFeed;
        // The extra 1 skips the character after the statement, since the expanded file brings its
        // own line feed. A statement of 11 characters at 2 gives position 14.
        current.position = item->matchStart + item->matchLength + 1;
        stack.append(current);
        // Must be asked before text() is called, because that call may itself load the text.
        const bool readHere = !holdsText(*file);
        current = Level {file, item, file->text(true), 0, readHere};
        noteSource(file);
    }
    while (!stack.isEmpty())
        close();
    // A statement that ends the text puts the position one past its end: 21 for a text of 20
    // characters. qMin brings it back to 20, which leaves an empty rest.
    put(out, current.text.midRef(qMin(current.position, current.text.size())));
    out.flush();
}

// A text loaded earlier but since changed on disk does not count as held, so the walk treats it as
// its own read.
bool Consolidation::holdsText(const DFile &file)
{
    return file.loadedDocument || (file.streamLoaded && !file.isExternallyChanged);
}

void Consolidation::dropReadText(DFile &file)
{
    // Only a text that is the file's on disk: one set by hand and not saved stays.
    if (!file.loadedDocument && !file.isStreamModified)
        file.clearStream();
}

// Call it after the file's text was taken, so that a read made for it is counted. A file included
// twice is listed twice.
void Consolidation::noteSource(const QSharedPointer<DFile> &file)
{
    if (file && file->bytesReplaced)
        replaced.append({file->path(), file->encoding});
}

// Errors show the full path. Otherwise the shown path depends on the naming: with the folder /a/b,
// the file /a/b/sub/x is shown as sub/x and /a/c/x as ../c/x, while the report still receives the
// full path.
void Consolidation::fileLine(const QString &path, const QString &error)
{
    if (!error.isEmpty()) {
        report.text(tr("ERROR: %1 (%2)").arg(error, QDir::toNativeSeparators(path)));
        return;
    }
    QString shown;
    if (naming == ByModelFolder)
        shown = QDir(modelFolder).relativeFilePath(path);
    else if (naming == ByFolder)
        shown = QDir(folder).relativeFilePath(path);
    else
        shown = path;
    report.file(path, tr("Consolidated: %1").arg(QDir::toNativeSeparators(shown)));
}
