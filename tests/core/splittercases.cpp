/*
 * Supplies sample texts with the spans of the cards expected in them, each span a start and an end
 * position that is itself left out. The two start rules give different spans in some rows: a lone
 * G line is a card by the letter rule but not by the name rule.
 */
#include "splittercases.h"

QVector<SplitterCase> splitterCases()
{
    // Positions count characters, and a span takes in the card's last line break. In the digit
    // line case the first line fills 0 to 4 and GRID 1 with its break 5 to 11, hence 5-12; the
    // following line starts with a digit and ends the card.
    return {
        {"continuation lines", "GRID    1\n 2\n\t3\n+4\n*5\n,6\nCBAR 7\n", 0, "0-25 25-32", "0-25 25-32", true},
        {"empty lines inside and after a card", "GRID 1\n\n+\n\n\nCBAR\n", 0, "0-12 12-17", "0-12 12-17", true},
        {"comment line inside a card", "GRID 1\n$ c\n+\nCBAR\n", 0, "0-13 13-18", "0-13 13-18", false},
        {"comment line before a letter line", "GRID 1\n$ c\nCBAR\n", 0, "0-7 11-16", "0-7 11-16", true},
        {"digit lines", "1234\nGRID 1\n5 x\n+\n", 0, "5-12", "5-12", true},
        {"G, G 1 and GR", "G\nG 1\nGR\n", 0, "0-2 2-6 6-9", "6-9", true},
        {"non-ASCII letter at a line start", QString::fromUtf8("\u00e9GRID 1\n+\nGRID 2\n"), 0, "10-17", "10-17", true},
        {"no final line break", "GRID 1\n+ 2", 0, "0-10", "0-10", true},
        {"INCLUDE path continued on a letter line", "INCLUDE 'a/\nb.bdf'\nGRID 1\n", 0, "0-19 19-26", "0-19 19-26",
         false},
        {"text after ENDDATA", "GRID 1\nENDDATA\nGRID 2\n", 0, "0-7 7-15", "0-7 7-15 15-22", true},
        {"begin bulk", "SOL 1\nbegin bulk\nGRID 1\n", 17, "17-24", "17-24", true},
        {"BEGIN BULKX", "BEGIN BULKX\nGRID 1\n", 0, "12-19", "12-19", false},
        {"BEGIN BULK_1", "BEGIN BULK_1\nGRID 1\n", 0, "13-20", "13-20", false},
        {"BEGIN BULK=", "BEGIN BULK=\nGRID 1\n", 12, "12-19", "12-19", true},
        {"indented BEGIN BULK", "  BEGIN BULK\nGRID 1\n", 0, "13-20", "13-20", true},
        {"two BEGIN BULK lines", "BEGIN BULK\nGRID 1\nBEGIN BULK\nGRID 2\n", 11, "11-18 29-36", "11-18 29-36", false},
        {"BEGIN SUPER inside bulk data", "BEGIN BULK\nGRID 1\nbegin super=1\n+ 2\nGRID 2\n", 11, "11-18 36-43",
         "11-18 36-43", false},
        {"BEGIN as a word only", "BEGIN BULK\nBEGINX 1\n", 11, "11-20", "11-20", true},
    };
}
