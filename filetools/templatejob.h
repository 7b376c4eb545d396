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
class Search;

// A run of "Files from Template": one new file per row of the table (the entries, in row order),
// made from the template's text with the row's values in place of the tags and saved under the
// row's name.
class TemplateJob : public ToolJob
{
    Q_DECLARE_TR_FUNCTIONS(TemplateDialog)

public:
    // What the run takes from the form: the texts as the search engine gets them.
    struct Setup
    {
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
    const Setup setup;
    const QString templateText;
    std::unique_ptr<Search> search;
    // The row reached, and the count of created files.
    int row = 0;
    int created = 0;
};

#endif // TEMPLATEJOB_H
