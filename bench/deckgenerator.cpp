/*
 * Generates a plate model as bulk data text of an exact number of cards, in small, free or large
 * field format. The constructor derives the mesh size from the count, and card() computes the card
 * at an index without any state from earlier ones. A deck can therefore be written whole or cut
 * into consecutive ranges that join up to the same text, which writeModel uses to spread it over
 * include files.
 */
#include "deckgenerator.h"

#include <QDir>
#include <QFile>
#include <QtMath>

namespace {

QString integer(int value)
{
    return QString::number(value);
}

// A real with a decimal point, as bulk data requires.
QString real(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// The mesh takes the largest side that fits, and forces fill the rest. For 1000 cards the first
// guess is 22, which needs 1063 cards, so side drops to 21, which needs 973; that gives 484 grids
// and 441 quads. The floor of 16 leaves room for side 1, which needs 13.
DeckGenerator::DeckGenerator(int cardCount, Format format) : count(qMax(cardCount, 16)), format(format)
{
    // 3 property cards, (side+1)^2 grids, side^2 quads, side bars, one SPC1, at least side+1 forces, ENDDATA.
    side = int(qSqrt(count / 2.0));
    while (side > 1 && 3 + (side + 1) * (side + 1) + side * side + side + 1 + side + 1 + 1 > count)
        --side;
    gridCount = (side + 1) * (side + 1);
    quadCount = side * side;
}

// The array is indexed unchecked, so a new Format value needs its name at the matching place.
QString DeckGenerator::formatName(Format format)
{
    // By Format's numbers.
    static const char *const names[] = {"small", "free", "large"};
    return QLatin1String(names[format]);
}

// SPC 1 and LOAD 2 must match the set numbers that card() gives to SPC1 and to the first FORCE
// cards.
QString DeckGenerator::header()
{
    return QStringLiteral("ID BENCH,PLATE\nSOL 101\nCEND\nTITLE = BENCHMARK PLATE\nSUBCASE 1\n  SPC = 1\n"
                          "  LOAD = 2\n  DISPLACEMENT = ALL\nBEGIN BULK\n");
}

// Values must fit the field width: leftJustified() pads but does not cut, so a longer one would
// shift the fields after it. The cards made here have five to seven fields, so they take one line
// in small and free format and two in large.
QString DeckGenerator::write(const char *name, const QStringList &fields) const
{
    // Fields on a line, the width of each (0: free field), what follows the name, and the break
    // before a continuation line with that line's start.
    struct Layout
    {
        int perLine;
        int width;
        QString afterName;
        QString lineBreak;
    };
    const Layout layout = format == Free ? Layout {8, 0, QString(), QStringLiteral(",\n")}
        : format == Small                ? Layout {8, 8, QString(), QStringLiteral("\n        ")}
                                         : Layout {4, 16, QStringLiteral("*"), QStringLiteral("*\n*       ")};
    QString text = QLatin1String(name) + layout.afterName;
    if (layout.width > 0)
        text = text.leftJustified(8);
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0 && i % layout.perLine == 0)
            text += layout.lineBreak;
        text += layout.width > 0 ? fields.at(i).leftJustified(layout.width) : QLatin1Char(',') + fields.at(i);
    }
    while (layout.width > 0 && text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text + QLatin1Char('\n');
}

// Ids start at 1 and run row by row: with side 21, grid 23 is the first of the second row, at
// 0.00, 0.25.
QString DeckGenerator::grid(int id) const
{
    const int row = (id - 1) / (side + 1);
    const int column = (id - 1) % (side + 1);
    return write("GRID", {integer(id), QString(), real(column * 0.25), real(row * 0.25), real(0.0)});
}

// Takes k from 0 to count - 1 and subtracts the length of each block passed. For 1000 cards:
// properties 0-2, grids 3-486, quads 487-927, bars 928-948, SPC1 949, forces 950-998, ENDDATA 999.
QString DeckGenerator::card(int k) const
{
    if (k == 0)
        return write("MAT1", {integer(1), QStringLiteral("2.1+5"), QString(), real(0.3), QStringLiteral("7.85-9")});
    if (k == 1)
        return write("PSHELL", {integer(1), integer(1), real(1.5), integer(1), QString(), integer(1)});
    if (k == 2)
        return write("PBAR", {integer(2), integer(1), real(12.0), real(36.0), real(16.0), real(50.0)});
    k -= 3;
    if (k < gridCount)
        return grid(k + 1);
    k -= gridCount;
    if (k < quadCount) {
        const int row = k / side;
        const int column = k % side;
        // A grid row has one point more than a row of quads, hence side + 1. With side 21 the
        // first quad joins 1, 2, 24 and 23, in order around its edge.
        const int g1 = row * (side + 1) + column + 1;
        return write(
            "CQUAD4",
            {integer(k + 1), integer(1), integer(g1), integer(g1 + 1), integer(g1 + side + 2), integer(g1 + side + 1)});
    }
    k -= quadCount;
    // Bar ids follow the quads' so that element ids stay unique.
    if (k < side)
        return write(
            "CBAR",
            {integer(quadCount + k + 1), integer(2), integer(k + 1), integer(k + 2), real(0.0), real(0.0), real(1.0)});
    k -= side;
    if (k == 0)
        return write("SPC1", {integer(1), integer(123456), integer(1), QStringLiteral("THRU"), integer(side + 1)});
    k -= 1;
    // The sum restores the original index; the test must come before the forces, which would
    // otherwise take the last place too.
    if (3 + gridCount + quadCount + side + 1 + k == count - 1)
        return QStringLiteral("ENDDATA\n");
    // Forces along the free edge, then further load sets on the same points.
    const int point = gridCount - side + k % (side + 1);
    // With side 21, each load set covers the 22 points 463 to 484 once before the next set begins,
    // so no set loads a point twice.
    return write(
        "FORCE",
        {integer(2 + k / (side + 1)), integer(point), QString(), real(100.0), real(0.0), real(0.0), real(-1.0)});
}

// A range past the last card is cut short, or gives an empty text.
QString DeckGenerator::cards(int first, int n) const
{
    QString text;
    text.reserve(n * (format == Large ? 90 : 48));
    for (int k = first; k < first + n && k < count; ++k)
        text += card(k);
    return text;
}

QString DeckGenerator::deck() const
{
    return header() + cards(0, count);
}

// An existing file is overwritten; the folder must exist already.
bool DeckGenerator::writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Returns the main file's path, or an empty string as soon as a write fails; partPaths may then
// already hold some parts. It may be null, and is appended to without being cleared.
QString DeckGenerator::writeModel(const QString &folder, int cardCount, QStringList *partPaths)
{
    const QDir dir(folder);
    const DeckGenerator deck(cardCount, Small);
    QString main = header();
    const int parts = 8;
    // Rounded up so that no card is left over: 1001 cards give 126 per part and 119 in the last.
    const int perPart = (deck.cardCount() + parts - 1) / parts;
    for (int i = 0; i < parts; ++i) {
        const QString name = QStringLiteral("part%1.bdf").arg(i + 1);
        const QString path = dir.filePath(name);
        if (!writeFile(path, deck.cards(i * perPart, perPart)))
            return QString();
        if (partPaths)
            partPaths->append(path);
        // The bare name suffices because the parts lie beside the main file. ENDDATA comes from
        // the parts, not from the main file.
        main += QStringLiteral("INCLUDE '%1'\n").arg(name);
    }
    const QString path = dir.filePath(QStringLiteral("model.bdf"));
    return writeFile(path, main) ? path : QString();
}
