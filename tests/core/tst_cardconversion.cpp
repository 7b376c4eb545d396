/*
 * Checks the conversion of bulk data cards between small, large and free field, both on a plain
 * string and on a document. Decks are built in memory or read from the source tree, converted, and
 * then compared with expected text, with the same cards converted one at a time, or with the
 * values read back through the card index. The settings and the card library are shared by every
 * test, so they are set up once before the first. Most tests feed the output of one format into
 * the next, so that a loss in any step shows up later.
 */
#include "core/card/cardlibrary.h"
#include "core/card/conversionnotes.h"
#include "core/card/dcard.h"
#include "core/card/dfilecard.h"
#include "core/run/workpool.h"
#include "core/settings/dsettings.h"
#include "core/text/ddocument.h"
#include "core/text/dutilities.h"
#include "core/text/replacedtext.h"
#include "shippedlibrary.h"

#include <QFile>
#include <QtTest>

namespace {

// Start of the comments the conversion itself writes. The expected texts in decks_data spell it
// out as "$#cv", so a change here has to be made there too.
const QString tag = QStringLiteral("$#cv");

// One record as NAME@position+length:flag fields, the flag "-", "w" or "e".
QStringList describe(const QVector<DFileCard> &cards)
{
    QStringList records;
    for (const DFileCard &record : cards) {
        // An error outranks a warning: a record with both is marked "e".
        const QString flag = record.hasError ? "e" : record.hasWarning ? "w" : "-";
        records << QString("%1@%2+%3:%4 %5")
                       .arg(record.card.name())
                       .arg(record.position)
                       .arg(record.length)
                       .arg(flag, record.card.fieldsText(','));
    }
    return records;
}

// The cards' names and field values.
QStringList values(const QVector<DFileCard> &cards)
{
    // Positions, lengths and flags are left out on purpose, so the same cards written in different
    // formats give equal lists.
    QStringList texts;
    for (const DFileCard &record : cards)
        texts << record.card.fieldsText(',');
    return texts;
}

QString convertedText(QString text, int format)
{
    // The conversion rewrites the string it is given; text is passed by value, so the caller's
    // deck stays as it was and can be converted again.
    DUtilities::convertCards(text, format, false, false);
    return text;
}

QString convertedDocument(const QString &text, int format)
{
    // A fresh document for each call keeps nothing from an earlier conversion. The result is read
    // back as plain text to compare it with the string form.
    DDocument document;
    document.setText(text);
    DUtilities::convertCards(&document, format, false);
    return document.toPlainText();
}

// The text without the tag comments that only the string form writes.
QString withoutTags(const QString &text)
{
    QStringList lines = text.split('\n');
    // Only whole lines that begin with the tag go; a user's comment such as "$ note" stays. The
    // empty entry that split leaves after a final line break survives too, so join puts that break
    // back.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(tag); }),
                lines.end());
    return lines.join('\n');
}

// One record per card (the first of a card's IDs).
QVector<DFileCard> cardsOf(const QString &text)
{
    QVector<DFileCard> cards;
    // The shared pointer is held in a variable because the loop below runs over the vector it
    // owns.
    const QSharedPointer<QVector<DFileCard>> index = DFileCard::index(text, nullptr);
    for (const DFileCard &record : qAsConst(*index)) {
        // Records of one card share its position and follow each other, so comparing with the last
        // one kept is enough to drop the repeats.
        if (cards.isEmpty() || cards.last().position != record.position)
            cards << record;
    }
    return cards;
}

QStringList linesWhere(const QString &text, bool (*test)(const QString &))
{
    // Lines come back in the order of the text and with duplicates, which lets callers compare
    // both the order and the number of lines.
    QStringList lines;
    for (const QString &line : text.split('\n')) {
        if (test(line))
            lines << line;
    }
    return lines;
}

bool isComment(const QString &line)
{
    // Only a "$" in the first column counts. A comment behind the fields of a card is part of that
    // card's line and is not listed.
    return line.startsWith('$');
}

bool isInclude(const QString &line)
{
    // For a path continued on a second line, only the line with the keyword is matched.
    return line.startsWith("INCLUDE", Qt::CaseInsensitive);
}

// Whether every entry of part stands in whole, in the same order.
bool isSubsequence(const QStringList &part, const QStringList &whole)
{
    int at = 0;
    for (const QString &entry : part) {
        while (at < whole.size() && whole.at(at) != entry)
            ++at;
        // The increment steps past the matched entry, so each entry of whole is used once. For
        // part {a, a} and whole {a, b} the first a matches at 0, the second search runs from 1 to
        // the end and the result is false. An empty part gives true.
        if (at++ >= whole.size())
            return false;
    }
    return true;
}

// A real written in a format and read back as the card parser reads that field.
double rewrittenReal(const FieldValue &value, int format)
{
    const QString written = value.toFieldText(format);
    FieldValue again;
    // Text wider than a small field is read in double precision. The width is taken before
    // trimming, so padding counts, and the flag has to be set before the parse.
    if (written.size() > 8)
        again.flags |= FieldValue::DoublePrecision;
    // The QStringRef only points into this string, so the trimmed text needs a variable that lives
    // through the parse.
    const QString trimmed = written.trimmed();
    again.parseNastranReal(QStringRef(&trimmed));
    return again.toDouble();
}

// The difference of a card after one conversion step from the card before it, or empty. A card
// the step left as it was keeps its values exactly; a rewritten one keeps every name, integer,
// character value and untyped text, and each real is the one its written field reads as.
QString stepDifference(const QString &beforeText, const DFileCard &before, const QString &afterText,
                       const DFileCard &after, int format)
{
    const DCard &a = before.card;
    const DCard &b = after.card;
    if (a.name() != b.name())
        return "name " + b.name();
    // Equal key lists are a precondition of the loop below: without this check, looking up a key
    // that the second card lacks would quietly give a default value.
    if (a.values.keys() != b.values.keys() || a.rawTexts != b.rawTexts)
        return "fields " + b.fieldsText(',');
    // The raw text decides whether the step touched the card, since the expected reals depend on
    // it.
    const bool unchanged
        = beforeText.mid(before.position, before.length) == afterText.mid(after.position, after.length);
    for (auto it = a.values.constBegin(); it != a.values.constEnd(); ++it) {
        const FieldValue &x = it.value();
        const FieldValue &y = b.values.value(it.key());
        const int types = FieldValue::TypeBits;
        if ((x.flags & types) != (y.flags & types))
            return QString("type of field %1").arg(it.key());
        if ((x.flags & (FieldValue::IntValue | FieldValue::IntDofValue)) && x.intValue != y.intValue)
            return QString("integer of field %1").arg(it.key());
        if ((x.flags & FieldValue::CharValue) && x.toChar() != y.toChar())
            return QString("character value of field %1").arg(it.key());
        if (x.flags & FieldValue::RealValue) {
            // An untouched card must keep its reals exactly. For a rewritten one the expected
            // value goes through the same writing and parsing as the field did, so the rounding is
            // already in it and the comparison needs no tolerance.
            const double expected = unchanged ? x.toDouble() : rewrittenReal(x, format);
            if (y.toDouble() != expected)
                return QString("real of field %1: %2 for %3").arg(it.key()).arg(y.toDouble()).arg(expected);
        }
    }
    return QString();
}

// The card's fields as a reader reads them that skips blank lines, as the solver does.
QString solverFields(const QString &cardText)
{
    QStringList lines = cardText.split('\n');
    // Lines with nothing but blanks go as well as empty ones, including the empty entry split
    // leaves after the last line break; the join below adds one break again.
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const QString &line) { return line.trimmed().isEmpty(); }),
        lines.end());
    DCard card;
    const QString text = lines.join('\n') + '\n';
    card.parse(&text);
    // A card that may only stand in small field but was written in another format gives a marker
    // instead of its fields, so it differs from the same card in small field. The definition is
    // looked at only once the card is resolved.
    if ((card.flags & DCard::Resolved) && card.definition->smallFieldOnly && card.fieldFormat() != 0)
        return "unreadable " + card.name();
    return card.fieldsText(',');
}

// The text a range form of the conversion makes of [from, to), with its count and notes.
QString convertedRange(const QString &text, int from, int to, ConversionOptions::Form form,
                       ConversionOptions::Count count, int *counted, ConversionNotes *notes)
{
    // The conversion records its edits in rewrite and leaves text alone. The finished string is
    // the whole text, with what lies outside the range unchanged, and not just the converted part.
    ReplacedText rewrite(text);
    *counted = DUtilities::convertCards(text, from, to, form, CardFormat::LargeField, false, count, notes, rewrite);
    return rewrite.finish();
}

// The bulk data of a deck of many cards, each piece a card with what belongs to it: the kinds
// of card the conversion treats apart, in turn.
QStringList manyPieces(int count)
{
    // The ID goes in without padding, so a longer one pushes the rest of its line to the right. At
    // five digits that is four columns: a value of two characters then takes columns 4 and 5 of
    // its eight and still lies in its own field.
    const QStringList kinds {
        "GRID    %1               0.      1.      2.\n",
        "CQUAD4  %1       1       1       2       3       4\n",
        "GRID    %1               0.      1.      0.      $ corner\n",
        "DEQATN  %1       G(X,Y)=X*Y\n",
        "INCLUDE 'part/\nsub%1.bdf'\n",
        "EIGRL   %1\n+       A=1,2\n",
        "GRID*   %1                               0.              1.             *\n*       2.\n",
        "CORD2R  %1       0       0.      0.      0.      0.      0.      1.\n$ note\n        1.      0.      0.\n",
        "GRID    %1       x       0.      1.      2.\n",
    };
    QStringList pieces;
    // The kinds repeat every nine pieces and the ID is the index plus one, so piece 10 is a CQUAD4
    // with ID 11.
    for (int i = 0; i < count; ++i)
        pieces << kinds.at(i % kinds.size()).arg(i + 1);
    return pieces;
}

} // namespace

// Qt Test runs each private slot as a test, once for every row that the slot of the same name with
// _data adds. The rows reach the test through QFETCH by column name, so names and types have to
// agree in both.
class TestCardConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The order matters: the library has to be selected before it is loaded, and the tag has
        // to be stored before the first conversion. If the load fails, Qt Test skips the tests
        // that follow.
        selectShippedLibrary();
        DSettings().setValue("rezave/tagStr", tag);
        QVERIFY(CardLibrary::load());
    }

    void decks_data()
    {
        // The column card is the text put into the deck; index holds the records expected from the
        // deck as written, before any conversion.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("index");
        // The case after converting the deck to large, then to free, then back to small field.
        QTest::addColumn<QString>("large");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("small");

        // The positions follow from the deck that decks() builds: 50 characters up to the end of
        // the BEGIN BULK line, 43 for the first GRID and 11 for the comment line. The case itself
        // therefore starts at 50 + 43 + 11 = 104, and the second GRID at 104 plus the length of
        // the case.
        const QString grid1 = "GRID@50+43:- GRID,1,,0,0,0";
        // The value A=1,2 contains the comma that separates free fields, so this step leaves the
        // card in large field and puts a warning above it. The next step writes it in small field,
        // and the warning line stays. In large field the name takes 8 columns, the ID 1 and the
        // blanks 63, which puts the continuation mark behind column 72.
        QTest::newRow("cannot be written")
            << "EIGRL   1\n+       A=1,2\n"
            << QStringList {grid1, "EIGRL@104+24:- EIGRL,1,,,,,,,,,,A=1,2", "GRID@128+43:- GRID,2,,1,0,0"}
            << "EIGRL*  1" + QString(63, ' ') + "*\n*" + QString(71, ' ') + "*\n*       A=1,2           \n"
            << "$#cvWARNING: the card cannot be written in free field\nEIGRL*  1" + QString(63, ' ') + "*\n*"
                + QString(71, ' ') + "*\n*       A=1,2           \n"
            << "$#cvWARNING: the card cannot be written in free field\nEIGRL   1" + QString(63, ' ')
                + "\n        A=1,2   \n";
        // The index cuts the equation at the eighth column into G(X,Y)=X and *Y. The text must
        // come through each format unchanged.
        const QString equation = "DEQATN  7       G(X,Y)=X*Y\n";
        QTest::newRow("read in small field only")
            << equation << QStringList {grid1, "DEQATN@104+27:- DEQATN,7,G(X,Y)=X,*Y", "GRID@131+43:- GRID,2,,1,0,0"}
            << equation << equation << equation;
        // The label runs across the field borders, as "Right Wi" and "ng Aero" in the index show.
        // Writing those pieces out as separate fields would tear it apart, so the card is expected
        // as it stands.
        const QString label = "MONPNT1 WGAROB1 Right Wing Aero Outboard FX\n"
                              "        1       WGAROB          114.834 149.201 2.31613\n";
        QTest::newRow("text over several fields") << label
                                                  << QStringList {grid1,
                                                                  "MONPNT1@104+100:- MONPNT1,WGAROB1,Right Wi,ng "
                                                                  "Aero,Outboard,FX,,,,,,1,WGAROB,,114.834,149.201,"
                                                                  "2.31613",
                                                                  "GRID@204+43:- GRID,2,,1,0,0"}
                                                  << label << label << label;
        // An INCLUDE gives no record of its own but still takes up room: its 45 characters put the
        // next GRID at 149.
        const QString include = "INCLUDE 'geometry/upper_wing_panel_skin.bdf'\n";
        QTest::newRow("INCLUDE statement")
            << include << QStringList {grid1, "GRID@149+43:- GRID,2,,1,0,0"} << include << include << include;
        // The second line of the path starts with a letter, as a card does, yet it must be neither
        // indexed nor converted.
        const QString continued = "INCLUDE 'geometry/\nspar_caps.bdf'\n";
        QTest::newRow("continued INCLUDE path")
            << continued << QStringList {grid1, "GRID@138+43:- GRID,2,,1,0,0"} << continued << continued << continued;
        // A section line starts with a word like a card name but is no card: it gives no record
        // and keeps its text.
        const QString section = "BEGIN SUPER=2\n";
        QTest::newRow("section line") << section << QStringList {grid1, "GRID@118+43:- GRID,2,,1,0,0"} << section
                                      << section << section;
        // A rewritten card is laid out anew as one block, so the comment that stood between its
        // lines moves behind it. The later steps find it there and leave it in place.
        QTest::newRow("comment inside a card")
            << "CORD2R  5       0       0.      0.      0.      0.      0.      1.\n$ point C\n        1.      0.      "
               "0.\n"
            << QStringList {grid1, "CORD2R@104+104:- CORD2R,5,0,0,0,0,0,0,1,,,1,0,0", "GRID@208+43:- GRID,2,,1,0,0"}
            << "CORD2R* 5               0                0.              0.             *\n"
               "*        0.              0.              0.              1.             *\n"
               "*        1.              0.              0.             \n$ point C\n"
            << "CORD2R,5,0, 0., 0., 0., 0., 0., 1.,\n, 1., 0., 0.\n$ point C\n"
            << "CORD2R  5       0        0.      0.      0.      0.      0.      1.     \n"
               "         1.      0.      0.     \n$ point C\n";
        // ENDDATA carries a field here and is converted like a card, while the GRID and the loose
        // text behind it are neither indexed nor touched.
        const QString notes = "$ notes\nGRID    9               9.      9.      9.\nold text\n";
        QTest::newRow("notes after ENDDATA")
            << "ENDDATA 4eeaec80\n" + notes << QStringList {grid1, "ENDDATA@104+17:- ENDDATA,4eeaec80"}
            << "ENDDATA*4eeaec80        \n" + notes << "ENDDATA,4eeaec80\n" + notes << "ENDDATA 4eeaec80\n" + notes;
        // Without a field there is nothing to lay out, so the line reads the same in all formats.
        QTest::newRow("card without fields") << "ENDDATA\n" + notes << QStringList {grid1, "ENDDATA@104+8:- ENDDATA"}
                                             << "ENDDATA\n" + notes << "ENDDATA\n" + notes << "ENDDATA\n" + notes;
        // The comment stays with the first line of the card. In large field that line ends in a
        // continuation mark, and the comment goes behind the mark rather than behind the last
        // field.
        QTest::newRow("in-line comment")
            << "GRID    3               0.      1.      0.      $ corner\n"
            << QStringList {grid1, "GRID@104+57:- GRID,3,,0,1,0", "GRID@161+43:- GRID,2,,1,0,0"}
            << "GRID*   3                                0.              1.             * $ corner\n"
               "*        0.             \n"
            << "GRID,3,, 0., 1., 0. $ corner\n"
            << "GRID    3                0.      1.      0.      $ corner\n";
    }

    // Each deck holds one case between neighbours that must not change: a continued INCLUDE
    // before BEGIN BULK, a card before, a comment line before the case and a card after it (which
    // stays as it is when the case ends the bulk data).
    void decks()
    {
        QFETCH(QString, card);
        QFETCH(QString, large);
        QFETCH(QString, free);
        QFETCH(QString, small);
        // The index positions in decks_data count from the start of this text, so a change in its
        // length shifts all of them.
        const QString head = "SOL 101\nCEND\nINCLUDE 'case/\nloads.inc'\nBEGIN BULK\n";
        const QString after = "GRID    2               1.      0.      0.\n";
        const QString deck = head + "GRID    1               0.      0.      0.\n$ the case\n" + card + after;
        // When the case ends the bulk data, the card after it is out of reach and is expected in
        // its original form.
        const bool endData = card.startsWith("ENDDATA");
        // The neighbours, with their ID and X1.
        const auto neighbour = [&](int format, int id, const QString &x) {
            // These layouts are the writer's own, with the padding it adds. Only the ID and the
            // first coordinate differ between the two neighbours, the other coordinates being 0.
            // in both.
            if (format == CardFormat::LargeField)
                return QString("GRID*   %1                                %2              0.             *\n*        "
                               "0.             \n")
                    .arg(id)
                    .arg(x);
            if (format == CardFormat::FreeField)
                return QString("GRID,%1,, %2, 0., 0.\n").arg(id).arg(x);
            return QString("GRID    %1                %2      0.      0.     \n").arg(id).arg(x);
        };
        const auto whole = [&](int format, const QString &converted) {
            // Comment line and head are repeated word for word, so the comparison also catches a
            // change outside the cards.
            return head + neighbour(format, 1, "0.") + "$ the case\n" + converted
                + (endData ? after : neighbour(format, 2, "1."));
        };

        // QTEST compares with the column of that name in the current row.
        QTEST(describe(*DFileCard::index(deck, nullptr)), "index");
        // Each step starts from the text the step before it made, so a warning written on the way
        // to free field is still there in the small field text.
        const QString largeText = convertedText(deck, CardFormat::LargeField);
        QCOMPARE(largeText, whole(CardFormat::LargeField, large));
        const QString freeText = convertedText(largeText, CardFormat::FreeField);
        QCOMPARE(freeText, whole(CardFormat::FreeField, free));
        const QString smallText = convertedText(freeText, CardFormat::SmallField);
        QCOMPARE(smallText, whole(CardFormat::SmallField, small));
        // The cards of the model are the same again.
        QCOMPARE(values(*DFileCard::index(smallText, nullptr)), values(*DFileCard::index(deck, nullptr)));

        // The document form goes through its own chain, starting again from the same deck. It
        // writes no tag comments, so these are taken out of the string form's result before the
        // two are compared.
        const QString largeDocument = convertedDocument(deck, CardFormat::LargeField);
        QCOMPARE(largeDocument, withoutTags(largeText));
        const QString freeDocument = convertedDocument(largeDocument, CardFormat::FreeField);
        QCOMPARE(freeDocument, withoutTags(freeText));
        QCOMPARE(convertedDocument(freeDocument, CardFormat::SmallField), withoutTags(smallText));
    }

    void notes_data()
    {
        // Each row is one card, the target format, whether the conversion is forced, and what the
        // notes should say afterwards.
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("forced");
        // Per reason: small field only, text over fields, does not fit; then the rounded values.
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("rounded");
        const QString equation = "DEQATN  7       G(X,Y)=X*Y\n";
        const QString label = "MONPNT1 WGAROB1 Right Wing Aero Outboard FX\n"
                              "        1       WGAROB          114.834 149.201 2.31613\n";
        const QString unfree = "EIGRL   1\n+       A=1,2\n";
        // The first real, -1.20583-6, has ten characters and does not fit the eight columns of a
        // small field, while 1.5 and 0. do. One value is therefore rounded on the way to small
        // field, and the free field row expects the same.
        const QString largeReal = "GRID*   1                               -1.20583-6      1.5\n*       0.\n";
        const int small = CardFormat::SmallField;
        const int free = CardFormat::FreeField;
        const int large = CardFormat::LargeField;
        QTest::newRow("small field only, to large")
            << equation << large << false << QStringList {"DEQATN", "", ""} << 0;
        QTest::newRow("small field only, to free") << equation << free << false << QStringList {"DEQATN", "", ""} << 0;
        // The card already stands in the only format it can be read in, so even a forced
        // conversion has nothing to report.
        QTest::newRow("small field only, forced to small, nothing left undone")
            << equation << small << true << QStringList {"", "", ""} << 0;
        QTest::newRow("label, to large") << label << large << false << QStringList {"", "MONPNT1", ""} << 0;
        QTest::newRow("label, forced to small") << label << small << true << QStringList {"", "", ""} << 0;
        QTest::newRow("text with a comma, to free") << unfree << free << false << QStringList {"", "", "EIGRL"} << 0;
        QTest::newRow("text with a comma, to large") << unfree << large << false << QStringList {"", "", ""} << 0;
        QTest::newRow("large-field real, to small") << largeReal << small << false << QStringList {"", "", ""} << 1;
        QTest::newRow("large-field real, to free") << largeReal << free << false << QStringList {"", "", ""} << 1;
        QTest::newRow("large-field real, forced to large")
            << largeReal << large << true << QStringList {"", "", ""} << 0;
        // The value 1.234567 fills all eight columns and .5 starts right behind it in the next
        // field. Going to the wider format loses no digits, so no value counts as rounded.
        QTest::newRow("small-field reals, to large") << "GRID    1               1.234567.5      0.\n"
                                                     << large << false << QStringList {"", "", ""} << 0;
    }

    // What the conversion tells besides the cards it rewrote, the same in the tools' string form
    // and the document form: the cards left as written, by reason, and the reals it rounded.
    void notes()
    {
        QFETCH(QString, card);
        QFETCH(int, format);
        QFETCH(bool, forced);
        QFETCH(QStringList, kept);
        QFETCH(int, rounded);
        const QString deck = "BEGIN BULK\n" + card + "ENDDATA\n";
        // One entry for each reason, in the order of the kept column, with several names joined by
        // commas. A reason without cards gives an empty string, so the list has three entries
        // whatever happened.
        const auto describe = [](const ConversionNotes &notes) {
            QStringList names;
            for (auto reason :
                 {ConversionNotes::SmallFieldOnly, ConversionNotes::TextOverFields, ConversionNotes::DoesNotFit})
                names << notes.keptCards(reason).join(',');
            return names;
        };
        // The way cards are counted must not affect the notes. Notes and text are made anew in
        // each pass, because the conversion adds to the one and rewrites the other.
        for (const auto count : {ConversionOptions::CardsChanged, ConversionOptions::CardsMet}) {
            ConversionNotes notes;
            QString text = deck;
            DUtilities::convertCards(text, format, forced, false, count, &notes);
            QCOMPARE(describe(notes), kept);
            QCOMPARE(notes.shortenedValues(), rounded);
        }
        ConversionNotes notes;
        // The same card once more through the document form, which has to report the same cards
        // and the same number of rounded values.
        DDocument document;
        document.setText(deck);
        DUtilities::convertCards(&document, format, forced, ConversionOptions::CardsChanged, &notes);
        QCOMPARE(describe(notes), kept);
        QCOMPARE(notes.shortenedValues(), rounded);
    }

    void manyCards_data()
    {
        // The enumerators travel as plain int and are cast back in the test, which spares
        // registering their types with Qt's meta-type system.
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("toTheEnd");
        const int string = ConversionOptions::FileCards;
        const int changed = ConversionOptions::CardsChanged;
        // Eight threads against one shows that the result does not depend on how the work is
        // shared out. With toTheEnd false the range stops inside a card; with true it runs over
        // ENDDATA to the end of the deck.
        QTest::newRow("tools' string form, pool, cut in a card") << string << changed << 8 << false;
        QTest::newRow("tools' string form, pool, to ENDDATA") << string << changed << 8 << true;
        QTest::newRow("tools' string form, one thread") << string << changed << 1 << false;
        QTest::newRow("string form with comments") << string << int(ConversionOptions::CardsMet) << 8 << true;
        QTest::newRow("document form") << int(ConversionOptions::DocumentCards) << changed << 8 << true;
    }

    // A deck of many chunks of cards, in a range that begins in a card, converts as its cards do
    // one by one: each card in the range as it would alone, in its place; the cards before it, a
    // card that ends after it and everything after it or after ENDDATA as they stand.
    void manyCards()
    {
        QFETCH(int, form);
        QFETCH(int, count);
        QFETCH(int, threads);
        QFETCH(bool, toTheEnd);
        const auto cardForm = ConversionOptions::Form(form);
        const auto counting = ConversionOptions::Count(count);
        // ENDDATA goes in at index 36000, which leaves 4000 cards behind it that must stay as they
        // are.
        QStringList pieces = manyPieces(40000);
        const int endData = 36000;
        pieces.insert(endData, "ENDDATA\n");
        QString deck = "SOL 101\nCEND\nBEGIN BULK\n";
        QVector<int> starts;
        for (const QString &piece : qAsConst(pieces)) {
            // Start of each piece in the deck, taken before the piece is added, so starts and
            // pieces share their indexes.
            starts << deck.size();
            deck += piece;
        }
        const int first = 10; // the range begins in this card
        // To the end, the ENDDATA piece at 36000 still counts as inside and the first piece left
        // out is 36001. Otherwise it is piece 30000, in which the range breaks off after five
        // characters.
        const int last = toTheEnd ? endData + 1 : 30000; // the first card it leaves out at its end
        // Three characters into the card, so the range does not see its start and the card has to
        // stay as written. That is why the expected text begins with everything up to the next
        // piece.
        const int from = starts.at(first) + 3;
        const int to = toTheEnd ? deck.size() : starts.at(last) + 5;

        QString expected = deck.left(starts.at(first + 1));
        int expectedCount = 0;
        ConversionNotes expectedNotes;
        for (int i = first + 1; i < pieces.size(); ++i) {
            if (i < last) {
                // Each piece gets its own BEGIN BULK line so that it is read as bulk data. The
                // line is 11 characters long with its break, and mid(11) takes it off again. The
                // notes of all these calls gather in one object, in the order of the deck.
                const QString alone = "BEGIN BULK\n" + pieces.at(i);
                int counted = 0;
                expected
                    += convertedRange(alone, 0, alone.size(), cardForm, counting, &counted, &expectedNotes).mid(11);
                expectedCount += counted;
            } else {
                expected += pieces.at(i);
            }
        }

        // The pool is shared by the whole process. Its width is put back before the first check,
        // because a failing check returns from the function at once and would leave the changed
        // width to the tests that follow.
        const int poolThreads = WorkPool::global().width();
        WorkPool::global().setWidth(threads);
        int counted = 0;
        ConversionNotes notes;
        const QString converted = convertedRange(deck, from, to, cardForm, counting, &counted, &notes);
        WorkPool::global().setWidth(poolThreads);
        // Guards against an empty success: if hardly any card were converted, both sides could
        // agree without testing anything. The check on the notes below does the same for the cards
        // kept as written.
        QVERIFY(expectedCount > 10000);
        QCOMPARE(counted, expectedCount);
        QVERIFY(!notes.keptCards(ConversionNotes::SmallFieldOnly).isEmpty());
        QVERIFY(notes == expectedNotes);
        // The sizes come first because two numbers tell more in a failure message than two very
        // long texts.
        QCOMPARE(converted.size(), expected.size());
        QCOMPARE(converted, expected);
    }

    void noBlankLineInsideACard_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("format");
        // The middle line holds only its continuation marks, +B1 and +B2, so all of its fields are
        // empty.
        const QString beam = "CBEAM   101     1       1       2       0.      1.      0.              +B1\n"
                             "+B1                                                                     +B2\n"
                             "+B2     11      12\n";
        // The free field counterpart: the middle line is a single comma.
        const QString steps = "TSTEPNL,1,100,.01,1,ADAPT,2,10,PW\n,\n,5,5,0,0.75,16.0,0.1,20.0\n";
        for (int format : {int(CardFormat::SmallField), int(CardFormat::LargeField), int(CardFormat::FreeField)}) {
            QTest::addRow("CBEAM, empty second line, format %d", format) << beam << format;
            QTest::addRow("free TSTEPNL, empty middle line, format %d", format) << steps << format;
        }
    }

    // A card line that holds no value is written with its continuation mark: a reader that skips
    // blank lines reads the same fields.
    void noBlankLineInsideACard()
    {
        QFETCH(QString, card);
        QFETCH(int, format);
        QString text = "BEGIN BULK\n" + card;
        // Forcing makes the card be rewritten even when it already stands in the target format, so
        // the count is 1 in every row.
        QCOMPARE(DUtilities::convertCards(text, format, true, false), 1);
        const QString converted = text.mid(11);
        // Splitting leaves one empty entry behind the last line break. Taking as many entries as
        // there are breaks drops just that one, so a real blank line is still caught.
        for (const QString &line : converted.split('\n').mid(0, converted.count('\n')))
            QVERIFY2(!line.trimmed().isEmpty(), qPrintable(converted));
        // The fields are compared twice: as read with blank lines skipped, and as the program's
        // own index reads them.
        QCOMPARE(solverFields(converted), solverFields(card));
        QCOMPARE(values(*DFileCard::index(converted, nullptr)), values(*DFileCard::index(card, nullptr)));
    }

    void solverReadsTheSameCards_data()
    {
        QTest::addColumn<QString>("path");
        // Paths are kept relative to the source folder, so the row names are the same wherever the
        // tree lies. A deck added below these folders is picked up without a change here.
        const QDir source(CORVALE_SOURCE_DIR);
        for (const char *folder : {"examples", "tests"}) {
            QDirIterator decks(source.filePath(folder), {"*.dat", "*.bdf", "*.nas"}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (decks.hasNext()) {
                const QString path = source.relativeFilePath(decks.next());
                QTest::addRow("%s", qPrintable(path)) << path;
            }
        }
    }

    // Small, large, free and small field again: every card of the deck reads as it did, for a
    // reader that skips blank lines as the solver does.
    void solverReadsTheSameCards()
    {
        QFETCH(QString, path);
        QFile file(QString(CORVALE_SOURCE_DIR) + '/' + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Latin-1 turns each byte into one character, so a deck with any bytes at all can be
        // loaded and positions match byte offsets.
        const QString deck = QString::fromLatin1(file.readAll());
        QString text = deck;
        // The cards of the original deck are the measure for all three steps, although each step
        // converts the text the last one left. A change made early therefore shows in every later
        // format.
        const QVector<DFileCard> before = cardsOf(deck);
        for (int format : {int(CardFormat::LargeField), int(CardFormat::FreeField), int(CardFormat::SmallField)}) {
            DUtilities::convertCards(text, format, false, false);
            const QVector<DFileCard> after = cardsOf(text);
            // The loop pairs cards by their index, which only makes sense, and only stays within
            // bounds, when both lists are equally long.
            QCOMPARE(after.size(), before.size());
            QStringList differing;
            for (int i = 0; i < before.size(); ++i) {
                // The text of each card is cut out by position and length and parsed again on its
                // own, because the records hold the index's reading and not that of a reader that
                // skips blank lines.
                const QString was = solverFields(deck.mid(before.at(i).position, before.at(i).length));
                const QString is = solverFields(text.mid(after.at(i).position, after.at(i).length));
                if (was != is)
                    differing << was + " -> " + is;
            }
            // All differences are gathered before the check, so that one run lists every card
            // concerned and not just the first.
            qInfo("%s, format %d: %d cards, %d differing", qPrintable(path), format, int(before.size()),
                  int(differing.size()));
            QVERIFY2(differing.isEmpty(), qPrintable(differing.join('\n')));
        }
    }

    void forcedCountsAlike_data()
    {
        QTest::addColumn<QString>("endData");
        // The spelling is unusual in both rows, so a rewrite of the line would show even though it
        // holds no value.
        QTest::newRow("blanks after ENDDATA") << "ENDDATA   ";
        QTest::newRow("enddata in lower case") << "enddata";
    }

    // A forced conversion to large, then free, then small field counts the same cards each time:
    // a card without a value, the same text in every format, keeps its text and counts in none.
    void forcedCountsAlike()
    {
        QFETCH(QString, endData);
        QFile file(QString(CORVALE_SOURCE_DIR) + "/examples/plate_mesh.bdf");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = "BEGIN BULK\n" + QString::fromLatin1(file.readAll()) + endData + "\n";
        // The ENDDATA line is one of the indexed cards but has no value and is never counted,
        // hence one less.
        const int cards = cardsOf(text).size() - 1;
        for (const bool document : {false, true}) {
            // Both forms start from the same text and then go through the three formats on their
            // own results.
            QString converted = text;
            for (int format : {int(CardFormat::LargeField), int(CardFormat::FreeField), int(CardFormat::SmallField)}) {
                int count = 0;
                if (document) {
                    DDocument deck;
                    deck.setText(converted);
                    count = DUtilities::convertCards(&deck, format, true, ConversionOptions::CardsChanged);
                    converted = deck.toPlainText();
                } else {
                    count = DUtilities::convertCards(converted, format, true, false, ConversionOptions::CardsChanged);
                }
                QCOMPARE(count, cards);
                // The last line must come back with its blanks and its case as they were.
                QVERIFY2(converted.endsWith("\n" + endData + "\n"), qPrintable(converted.right(40)));
            }
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("path");
        // Precision is a flag that is added to the format with a bitwise or, so 0 means the plain
        // format.
        QTest::addColumn<int>("precision");
        const QStringList paths {
            "tests/core/data/cards-valid.bdf", "tests/core/data/cards-invalid.bdf", "examples/plate.dat",
            "examples/plate_mesh.bdf",         "examples/plate_props.bdf",          "examples/plate_loads.bdf"};
        for (const QString &path : paths) {
            QTest::addRow("%s", qPrintable(path)) << path << 0;
            QTest::addRow("%s, maximum precision", qPrintable(path)) << path << int(CardFormat::MaxPrecision);
        }
    }

    // Small, large, free and small field again lose no card, INCLUDE statement or comment line
    // and change values only as the field writer rounds them.
    void roundTrip()
    {
        QFETCH(QString, path);
        QFETCH(int, precision);
        QFile file(QString(CORVALE_SOURCE_DIR) + '/' + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString deck = QString::fromLatin1(file.readAll());
        QString text = deck;
        QVector<DFileCard> cards = cardsOf(text);
        QVERIFY(!cards.isEmpty());
        // Here each step is measured against the one before it, not against the original deck: the
        // values already rounded in one step are the starting point of the next.
        for (int format : {int(CardFormat::LargeField), int(CardFormat::FreeField), int(CardFormat::SmallField)}) {
            const QString before = text;
            DUtilities::convertCards(text, format | precision, false, false);
            const QVector<DFileCard> converted = cardsOf(text);
            QCOMPARE(converted.size(), cards.size());
            for (int i = 0; i < cards.size(); ++i) {
                // The check needs the text before and after as well as the cards, to tell a card
                // left alone from one written anew.
                const QString difference
                    = stepDifference(before, cards.at(i), text, converted.at(i), format | precision);
                QVERIFY2(difference.isEmpty(),
                         qPrintable(QString("format %1, %2: %3\n%4")
                                        .arg(format)
                                        .arg(cards.at(i).card.name(), difference,
                                             text.mid(converted.at(i).position, converted.at(i).length))));
            }
            // The cards just read become the reference for the next format, as their text does at
            // the top of the loop.
            cards = converted;
        }
        // INCLUDE lines must match exactly in number and order. Comment lines may only grow in
        // number, since the string form adds its own warnings, so the original ones need only
        // appear among them in their order.
        QCOMPARE(linesWhere(text, isInclude), linesWhere(deck, isInclude));
        QVERIFY(isSubsequence(linesWhere(deck, isComment), linesWhere(text, isComment)));
    }

    // The document form hands each run of changed cards that follow each other on as one edit:
    // a card that keeps its text, a line between cards and a card on a held line (alone) end a
    // run; the text it makes is that of the card by card conversion.
    void documentFormJoinsRunsOfChangedCards()
    {
        QStringList pieces;
        for (int i = 1; i <= 40; ++i)
            pieces << QString("GRID    %1               0.      1.      2.\n").arg(i);
        // Index 19 is card 20. It already stands in large field, so it keeps its text and parts
        // the run before it from the one after.
        pieces[19] = "GRID*   20                              0.              1.             *\n*       2.\n";
        // Goes in behind the first thirty cards, between card 30 and card 31.
        pieces.insert(30, "$ note\n");
        QString deck = "BEGIN BULK\n" + pieces.join(QString());
        const int heldLine = 1 + 9; // the tenth card
        struct Recorder : ReplacementSink
        {
            QVector<TextReplacement> edits;
            // Keeps the edits in the order they are handed over, which is what the comparison of
            // the runs relies on.
            void add(TextReplacement edit) override { edits.append(edit); }
        } recorder;
        ReplacedText rewrite(deck, &recorder);
        // Of the 40 cards only card 20 is left as it is, which gives 39. The note line is no card
        // and does not count.
        QCOMPARE(DUtilities::convertCards(deck, 0, deck.size(), ConversionOptions::DocumentCards,
                                          CardFormat::LargeField, false, ConversionOptions::CardsChanged, nullptr,
                                          rewrite, {heldLine}),
                 39);
        const QString converted = rewrite.finish();
        QStringList edited; // the cards each edit spans, by their numbers
        for (const TextReplacement &edit : qAsConst(recorder.edits)) {
            // Goes back to the start of the line the edit begins in and takes the second word of
            // its first 16 columns, the ID.
            const QString first
                = deck.mid(deck.lastIndexOf('\n', edit.start) + 1, 16).section(' ', 1, 1, QString::SectionSkipEmpty);
            // The end of an edit lies one past its last character, hence the minus one. An edit
            // that took in the final line break would make the search stop at that break and name
            // the following card.
            const QString last
                = deck.mid(deck.lastIndexOf('\n', edit.end - 1) + 1, 16).section(' ', 1, 1, QString::SectionSkipEmpty);
            edited << first + "-" + last;
        }
        // Card 10 stands alone because its line is held, card 20 is in no edit, and the note parts
        // 30 from 31.
        QCOMPARE(edited, (QStringList {"1-9", "10-10", "11-19", "21-30", "31-40"}));
        QString expected = deck;
        // The string form serves as reference. All cards here can be written in large field, so it
        // adds no comments and the texts can be compared as they are.
        DUtilities::convertCards(expected, CardFormat::LargeField, false, false, ConversionOptions::CardsChanged);
        QCOMPARE(converted, expected);
    }
};

// Supplies the main function. The moc output is included below it because the class with Q_OBJECT
// is declared in a source file and not in a header.
QTEST_MAIN(TestCardConversion)
#include "tst_cardconversion.moc"
