#ifndef TEMPLATEJOB_H
#define TEMPLATEJOB_H

#include "search/tooljob.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class DFile;
class MdiArea;
class Search;

// A run of "Files from Template": one new file per row of the table (the entries, in row order),
// made from the template's text with the row's values in place of the tags and saved under the
// row's name. A file open in a tab is written as the other tools write open files (OpenDocuments).
class TemplateJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(TemplateDialog)

public:
    // What the run takes from the form: the texts as the search engine gets them.
    struct Setup
    {
        // The document area of the open files; may be null.
        MdiArea *area = nullptr;
        QSharedPointer<DFile> templateFile;
        QStringList tags;
        // One list of values per row, a value per tag.
        QVector<QStringList> values;
        // Search::MatchCase and Search::RegularExpression as the form says.
        int searchOptions = 0;
    };

    TemplateJob(ToolReport &report, const Plan &plan, const Setup &setup);
    ~TemplateJob() override;

    void processEntry(const ScopeFiles::Entry &entry) override;
    QStringList finish() override;

private:
    // The template's text with the row's values in place of the tags; replaced gets their count.
    QString rowText(int row, int *replaced);
    // The text to the file: into its open document, or to disk; error gets why it is not saved.
    SaveRequest::Outcome write(const QSharedPointer<DFile> &file, const QString &text, QString *error);

    const Setup setup;
    const QString templateText;
    std::unique_ptr<Search> search;
    // Holds the text of the row under way while the tags are replaced.
    const QSharedPointer<DFile> rowFile;
    // The row reached, and the count of created files.
    int row = 0;
    int created = 0;
};

#endif // TEMPLATEJOB_H
