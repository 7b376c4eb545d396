#ifndef CONSOLIDATION_H
#define CONSOLIDATION_H

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QStringRef>
#include <QVector>

#include <functional>

class DFile;
class QTextStream;
class ToolReport;

// The consolidated text of files written one after another into a stream, or of a model with its
// INCLUDE statements replaced in place by the files they name, optionally between marker lines
// of the tag; each file gets its "Consolidated:" line (or its error line) in the report.
class Consolidation
{
    Q_DECLARE_TR_FUNCTIONS(ConsolidateDialog)

public:
    // A file whose read replaced undecodable bytes, with the encoding it was read in.
    struct ReplacedSource
    {
        QString path;
        int mib;
    };

    // What a run asks of the walk: a file's text goes where fileText sends it (by default into
    // the stream), and nextFile, before each INCLUDE file of a model, moves the progress on and
    // tells whether the run was cancelled.
    struct Hooks
    {
        std::function<void(QTextStream &out, const QStringRef &text)> fileText;
        std::function<bool()> nextFile;
    };

    // tags: marker lines around each file, made of the tag of "rezave/tagStr"; folder: the folder
    // whose files' lines name them by their path relative to it.
    Consolidation(ToolReport &report, bool tags, const QString &folder, const Hooks &hooks = Hooks());

    // An open file, with its unsaved edits.
    void addOpenFile(const QSharedPointer<DFile> &file, QTextStream &out);
    // A folder file, read from disk as it is.
    void addFolderFile(const QString &path, QTextStream &out);
    // The model with its INCLUDE statements expanded to the depth (0 = all levels).
    void addModel(const QSharedPointer<DFile> &model, QTextStream &out, int levels);

    // The files whose read replaced undecodable bytes: the output's save asks about them.
    const QVector<ReplacedSource> &replacedSources() const { return replaced; }
    // A model walk stopped by a cancel (nextFile), and the INCLUDE files it expanded.
    bool isModelCanceled() const { return modelCanceled; }
    int expandedFiles() const { return expanded; }

private:
    enum Naming { ByPath, ByFolder, ByModelFolder };

    void put(QTextStream &out, const QStringRef &text);
    void put(QTextStream &out, const QString &text) { put(out, QStringRef(&text)); }
    void noteSource(const QSharedPointer<DFile> &file);
    // The line of a file consolidated, or of one that could not be (error).
    void fileLine(const QString &path, const QString &error = QString());
    // Whether the file's current text is in memory; a model walk drops the texts it read itself
    // once it has written them, so that it holds no more than the files it is nested in.
    static bool holdsText(const DFile &file);
    static void dropReadText(DFile &file);

    ToolReport &report;
    const bool tags;
    const QString tag;
    const QString folder;
    const Hooks hooks;
    Naming naming = ByPath;
    QString modelFolder;
    QVector<ReplacedSource> replaced;
    bool modelCanceled = false;
    int expanded = 0;
};

#endif // CONSOLIDATION_H
