#ifndef SAVEQUESTIONS_H
#define SAVEQUESTIONS_H

#include "core/file/saverequest.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>

class QWidget;

// The message boxes of SaveRequest's questions. The editor's save asks Yes or No about its one file;
// a run over many files also offers Yes to All, No to All (each for one kind of question) and
// Cancel, which ends the run.
class SaveQuestions
{
    Q_DECLARE_TR_FUNCTIONS(SaveQuestions)

public:
    enum Kind { OneFile, ManyFiles };

    SaveQuestions(QWidget *parent, Kind kind, const QString &title);
    SaveQuestions(const SaveQuestions &) = delete;
    SaveQuestions &operator=(const SaveQuestions &) = delete;

    // The asker for SaveRequest; valid while this object lives.
    SaveRequest::Ask asker();

private:
    SaveRequest::Answer ask(const SaveRequest::Question &question);

    QWidget *parent;
    Kind kind;
    QString title;
    QSet<int> yesToAll;
    QSet<int> noToAll;
};

#endif // SAVEQUESTIONS_H
