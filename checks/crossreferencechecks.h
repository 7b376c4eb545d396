#ifndef CROSSREFERENCECHECKS_H
#define CROSSREFERENCECHECKS_H

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class CardDefinition;
class DFile;
class ModelSections;
struct DFileCard;
class ToolReport;

// The cross-reference checks on the loaded card table of a model: missing references,
// unreferenced (orphaned) cards, duplicate IDs and secondary duplicates, each over the card
// definitions its card list selects. The findings are report lines linked to the cards, at most
// buffer of them per check followed by an overflow line; each check returns the number of all its
// findings. The checks are made on the GUI thread; one may run on a thread of the pool once
// nameModelFiles() has run on the GUI thread.
class CrossReferenceChecks
{
    Q_DECLARE_TR_FUNCTIONS(CrossReferenceDialog)

public:
    using Definitions = QSet<const CardDefinition *>;

    CrossReferenceChecks(ToolReport &report, const QSharedPointer<DFile> &model, int buffer);

    int missing(const Definitions &definitions, const QString &indent);
    int orphans(const Definitions &definitions, const QString &indent);
    int duplicates(const Definitions &definitions, const QString &indent);
    int secondaryDuplicates(const Definitions &left, const Definitions &right, const QString &indent);

    // The INCLUDE names of the files of the model's cards, taken on the GUI thread for the checks.
    void nameModelFiles();
    // One warning per file of the model with replication lines, which no check reads, linked to
    // the first of them.
    void reportReplications(const QString &indent);

private:
    // The parts of a finding line about a card.
    QString excerpt(const DFileCard *card);
    QString modelFileName(const DFileCard *card);
    void cardLine(const DFileCard *card, const QString &line);
    void overflow(const QString &indent, const QString &what);

    ToolReport &report;
    const QSharedPointer<DFile> modelFile;
    const int buffer;
    // The superelement parts of the model's rows: each is an ID space of its own.
    const ModelSections &sections;
    // Texts and INCLUDE names of the model's files.
    QHash<const DFile *, QString> fileTexts;
    QHash<const DFile *, QString> fileNames;
};

#endif // CROSSREFERENCECHECKS_H
