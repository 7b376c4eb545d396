#ifndef CONSOLIDATEDIALOG_H
#define CONSOLIDATEDIALOG_H

#include "search/tooldialog.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class ConsolidateEncoder;
class DFile;
class FileWriter;
class QTextStream;
class SaveRequest;

namespace Ui {
class ConsolidateDialog;
}

// "Consolidate Files": the files of a scope written one after another into one text, or a model
// with its INCLUDE statements replaced in place by the files they name, optionally between
// marker lines; the text goes to a new window or, once complete, to a file.
class ConsolidateDialog : public ToolDialog
{
    Q_OBJECT

public:
    explicit ConsolidateDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~ConsolidateDialog() override;

    // The "Actions:" line of a run; count is the number of open files, levels the INCLUDE depth.
    QString headerLine(ScopeBox::Scope scope, const QString &target, int count, int levels) const;

public slots:
    // Folder files, read from disk as they are.
    void consolidateFiles(const QStringList &paths, QTextStream &out, bool tags = false);
    // Open files, with their unsaved edits.
    void consolidateFiles(const QList<QSharedPointer<DFile>> &files, QTextStream &out, bool tags = false);
    // The model with its INCLUDE statements expanded to the depth (0 = all levels).
    void consolidateModel(QSharedPointer<DFile> model, QTextStream &out, int levels = 0, bool tags = false);
    void fileConsolidated(const QString &path, const QString &error = QString());

protected:
    void loadOwnSettings(const DSettings &settings) override;
    SettingBindings ownSettings() const override;
    bool acceptRun() override;
    Lines headerLines(ScopeBox::Scope scope) const override;
    ScopeFiles::Request scopeRequest() const override;
    void startWalk(const ScopeFiles::List &list) override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    void endWalk() override;
    QStringList totalLines() const override;

private slots:
    void on_pbBrowseSaveFile_clicked();
    void on_leFilePath_textChanged(const QString &text);

private:
    // The refusals before a run; true when it may go on.
    bool checkOutput(ScopeBox::Scope scope);
    QString outputPath() const;
    // The text encoded as a file of the scope would be written (the model's set-up in the model scope).
    QByteArray encoded(const QString &text, const DFile *setupFile) const;
    static QString tagString();
    // Remembers a file whose read replaced undecodable bytes: the output's save asks about them.
    void noteSource(const QSharedPointer<DFile> &file);
    // Whether the file's current text is in memory; a model walk drops the texts it read itself
    // once it has written them, so that it holds no more than the files it is nested in.
    static bool holdsText(const DFile &file);
    static void dropReadText(DFile &file);
    void consolidateOpenFile(const QSharedPointer<DFile> &file, QTextStream &out, bool tags);
    void consolidateFolderFile(const QString &path, QTextStream &out, bool tags);
    // The consolidated text to its target: the chosen file, or a new window.
    void writeOutput(const QString &text);
    // The chosen file written as the walk goes: opened at the start, committed at the end.
    void openOutput(const DFile *setupFile);
    // failure: why the file's new contents could not be written, empty when they were.
    void commitOutput(const QString &failure);
    // Writes a text of a file to the stream; to the run's file at once when the stream is the run's.
    void put(QTextStream &out, const QStringRef &text);
    void put(QTextStream &out, const QString &text) { put(out, QStringRef(&text)); }
    // What the walk wrote to the run's stream goes to the run's file.
    void drainRunText();
    void addSources(SaveRequest &saving) const;

    Ui::ConsolidateDialog *ui;
    // The scope whose paths the "Consolidated:" lines show.
    ScopeBox::Scope lineScope = ScopeBox::AllFiles;
    QString lineFolder;
    // The INCLUDE depth of the model run under way.
    int runLevels = 0;
    QString lineModelFolder;
    struct ReplacedSource
    {
        QString path;
        int mib;
    };
    // The run under way.
    QVector<ReplacedSource> replacedSources;
    QString runTarget;
    QString runText;
    std::unique_ptr<QTextStream> runStream;
    std::unique_ptr<FileWriter> runWriter;
    std::unique_ptr<ConsolidateEncoder> runEncoder;
};

#endif // CONSOLIDATEDIALOG_H
