#ifndef INTERRUPTEDSAVEQUESTION_H
#define INTERRUPTEDSAVEQUESTION_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

// Asks, when a file is opened, about each copy of previous contents that an interrupted save of
// it left behind: Open shows the copy beside the file, Restore puts its bytes back into the file
// and removes it, Delete removes it.
class InterruptedSaveQuestion
{
    Q_DECLARE_TR_FUNCTIONS(InterruptedSaveQuestion)

public:
    // The copies the user chose to open; restored and deleted copies are gone when this returns.
    // restored tells whether the file's bytes were put back from a copy.
    static QStringList ask(QWidget *parent, const QString &title, const QString &path, bool *restored);
};

#endif // INTERRUPTEDSAVEQUESTION_H
