#ifndef CONSOLIDATEJOB_H
#define CONSOLIDATEJOB_H

#include "filetools/consolidation.h"
#include "search/tooljob.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>

#include <memory>

class ConsolidateEncoder;
class DFile;
class FileWriter;
class MdiArea;
class QTextStream;
class SaveRequest;

// A run of "Consolidate Files": the consolidated text of the entries goes to a new window or, once
// complete, to the chosen file, written as the walk goes and committed at its end. A cancel
// between the files of a folder, of the open files or of a model's INCLUDE tree leaves the output
// as it was.
class ConsolidateJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(ConsolidateDialog)

public:
    // What the run takes from the form.
    struct Setup
    {
        MdiArea *area = nullptr;
        // The output file; empty: a new window.
        QString outputPath;
        bool tags = false;
        QString folder;
        int levels = 0;
        // The model of a model run, whose kind and encoding the output takes; null otherwise.
        QSharedPointer<DFile> model;
    };

    ConsolidateJob(ToolReport &report, const Plan &plan, const Setup &setup);
    ~ConsolidateJob() override;

    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    // The text encoded as a file of the scope would be written (the model's set-up in the model scope).
    static QByteArray encoded(const QString &text, const DFile *setupFile);
    // A file's text: to the output file at once, after what the walk wrote before it.
    void putFileText(QTextStream &out, const QStringRef &text);
    // What the walk wrote to the run's stream goes to the output file.
    void drainText();
    // Before each INCLUDE file of the model: the progress moves on; whether the run was cancelled.
    bool nextFile();
    // The chosen file written as the walk goes: opened at the start, committed at the end.
    void openOutput(const DFile *setupFile);
    // failure: why the file's new contents could not be written, empty when they were.
    void commitOutput(const QString &failure);
    // The consolidated text to its target: the chosen file, or a new window.
    void writeOutput(const QString &text);
    void addSources(SaveRequest &saving) const;

    const Setup setup;
    Consolidation consolidation;
    QString text;
    std::unique_ptr<QTextStream> stream;
    std::unique_ptr<FileWriter> writer;
    std::unique_ptr<ConsolidateEncoder> encoder;
};

#endif // CONSOLIDATEJOB_H
