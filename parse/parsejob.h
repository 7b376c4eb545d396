#ifndef PARSEJOB_H
#define PARSEJOB_H

#include "parse/databaseoutput.h"
#include "parse/parseoutput.h"
#include "parse/parsequestion.h"
#include "parse/parsetable.h"
#include "search/tooljob.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class FilesOutput;
class MdiArea;
class ParsePageCheck;

// A run of "Parse Files": the output tables matched over the text of each entry, their rows going
// to the output of the chosen mode, which the job prepares when it is made (the run starts only
// when that succeeded) and which keeps or drops what it took when the run ends.
class ParseJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(ParseDialog)

public:
    enum OutputMode { NewWindows, SavedFiles, Database };

    // What the run takes from the form.
    struct Setup
    {
        OutputMode mode = NewWindows;
        // New windows: the document area; saved files: the mask and the inputs known before the
        // run (disk paths); the database: the connection and its options.
        MdiArea *area = nullptr;
        QString mask;
        QStringList inputs;
        DatabaseOutput::Connection connection;
        DatabaseOutput::Options databaseOptions;
        // The output's name in the error box of a failed run.
        QString outputName;
        // The questions of the run and its output, asked as boxes over the dialog.
        ParseQuestion::Ask ask;
    };

    // The tables are the run's output tables.
    ParseJob(ToolReport &report, const Plan &plan, const QList<ParseTable> &outputTables, const Setup &setup);
    ~ParseJob() override;

    // Whether the output is prepared: false when the run stops before it starts (after a box that
    // said why, or an answer that stopped it).
    bool isPrepared() const { return prepared; }

    QString skipLine(const ScopeFiles::Entry &entry) const override;
    void processEntry(const ScopeFiles::Entry &entry) override;
    // The error box and the keep question where the run was cancelled or failed, the output's end,
    // and the total.
    QStringList finish() override;

private:
    // Where a parsed text lies: the file its report lines link to, its name in them, and the line
    // and position of that file's text at which it begins.
    struct Origin
    {
        QString path;
        QString name;
        int line = 0;
        int position = 0;
    };

    // The question asked with the run's progress dialog held back.
    ParseQuestion::Answer ask(const ParseQuestion &question);
    // Runs the output over every table for one text, a progress step each; returns the rows written.
    int writeTables(const QString &text, const Origin &origin);
    // The pages of the text that carry a table's title but were not read whole.
    void reportPages(const ParsePageCheck &pages, const ParseTable &table, const Origin &origin);
    // Parses one file's text (or reports it skipped); the walk stops after a failed output.
    void parseFile(const QSharedPointer<DFile> &file, bool preferDocument, const QString &shownPath);
    // The origin's name is the text's name in error reports.
    void parseText(const QString &text, const Origin &origin, const QString &errorName);

    const Setup setup;
    QList<ParseTable> tables;
    std::unique_ptr<ParseOutput> output;
    // The output when it writes files: its files are not inputs of the run.
    FilesOutput *filesOutput = nullptr;
    bool prepared = false;
    QString errorString;
    // The run's error is an output that could not be written.
    bool outputWriteFailed = false;
    int totalRows = 0;
};

#endif // PARSEJOB_H
