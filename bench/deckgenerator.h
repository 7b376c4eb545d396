#ifndef DECKGENERATOR_H
#define DECKGENERATOR_H

#include <QString>
#include <QStringList>

// Deterministic bulk-data decks for the benchmark: a flat plate of CQUAD4 elements on a grid
// of GRID points with one PSHELL and MAT1, CBAR beams along one edge, one SPC1 and FORCE cards,
// written in small, large or free field.
class DeckGenerator
{
public:
    enum Format { Small = 0, Free = 1, Large = 2 };

    // A deck of exactly cardCount cards (at least 16).
    DeckGenerator(int cardCount, Format format);

    int cardCount() const { return count; }
    // The text of card k (0 <= k < cardCount()), with its final line feed.
    QString card(int k) const;

    // Executive and case control up to and including "BEGIN BULK".
    static QString header();
    // Header, every card, and nothing after the last card (which is ENDDATA).
    QString deck() const;
    // Cards first .. first + n - 1, without header.
    QString cards(int first, int n) const;

    static QString formatName(Format format);

    // Writes text as UTF-8; false when the file cannot be written.
    static bool writeFile(const QString &path, const QString &text);
    // The 8-file model of cardCount small-field cards in folder: a main deck "model.bdf" of eight
    // INCLUDE lines after the header, each part ("part1.bdf" to "part8.bdf") one eighth of the
    // cards. Returns the main deck's path (empty when a file cannot be written); the parts' paths
    // go to partPaths when given.
    static QString writeModel(const QString &folder, int cardCount, QStringList *partPaths = nullptr);

private:
    QString write(const char *name, const QStringList &fields) const;
    QString grid(int id) const;

    int count;
    Format format;
    int side; // elements along each edge of the plate
    int gridCount;
    int quadCount;
};

#endif // DECKGENERATOR_H
