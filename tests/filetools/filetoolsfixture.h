#ifndef FILETOOLSFIXTURE_H
#define FILETOOLSFIXTURE_H

#include "tests/support/filesizelimit.h"
#include "tests/support/scratchfolder.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

class MdiArea;
class MdiSubWindow;
class ToolDialog;

// A small card library for the file tools' tests: GRID (ID, CP, X1..X3, CD), CQUAD4 (EID, PID,
// G1..G4) and DEQATN (EQID, equation texts; read in small field only); and helpers for their
// decks.
class FileToolsFixture
{
public:
    // Writes the library into the folder, names it in the settings and loads it.
    static void loadLibrary(const ScratchFolder &folder);
    // "SOL 101", "CEND", "BEGIN BULK", the card lines and "ENDDATA", one a line.
    static QByteArray deck(const QStringList &cards);
    // The area shown and active with the file open in the window in front, as a user has it; that
    // window, or null when the file did not open. With unsaved, its document gets a first line.
    static MdiSubWindow *openInFront(MdiArea &area, const QString &path, bool unsaved);
};

// The lines a tool run wrote, the lines linked to a file marked " [file]".
class Recorder : public QObject
{
public:
    explicit Recorder(ToolDialog *dialog);
    QStringList lines;
};

// The bytes of a file; "<unreadable>" when it cannot be read.
QByteArray readAll(const QString &path);

#endif // FILETOOLSFIXTURE_H
