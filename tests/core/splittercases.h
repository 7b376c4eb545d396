#ifndef SPLITTERCASES_H
#define SPLITTERCASES_H

#include <QString>
#include <QVector>

// Texts and the cards in them: spans written as "start-end start-end ...".
struct SplitterCase
{
    const char *title;
    QString text;
    int bulkStart; // where bulk data begins
    QString letterCards; // by the index's start rule, from the bulk start up to the first ENDDATA
    QString nameCards; // by the document's start rule, from the bulk start to the end
    bool oldRules; // the text needs none of the newer rules: the old expressions give the same
};

QVector<SplitterCase> splitterCases();

#endif // SPLITTERCASES_H
