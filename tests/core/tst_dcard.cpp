/*
 * Checks how a card's text is split into fields, resolved to values by a card library, reported
 * when wrong, and written back in small, large and free field. Most tests use a made-up library
 * written to a temporary folder; the others use the shipped one, and init() switches between the
 * two before a test runs. The writing tests share one path: parse a text, write it, parse the
 * output and compare the values of both cards. Random cards drawn from the library's own
 * definitions extend this beyond the rows written by hand.
 */
#include "cardvalues.h"
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/regex/dscriptengine.h"
#include "core/settings/dsettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A small library of made-up cards that show the validation rules.
const char fixtureLibrary[] = R"({"version": 1, "bulk": [
 {"name": "GRID", "family": 3, "fields": [
  {"index": 2, "name": "ID", "valueType": 1, "limitType": 3, "limitValue": 0, "isRequired": true, "isPrimaryKey": true},
  {"index": 3, "name": "CP", "valueType": 1},
  {"index": 4, "name": "X1", "valueType": 2}, {"index": 5, "name": "X2", "valueType": 2},
  {"index": 6, "name": "X3", "valueType": 2}, {"index": 7, "name": "CD", "valueType": 1},
  {"index": 8, "name": "PS", "valueType": 4}, {"index": 9, "name": "SEID", "valueType": 1}]},
 {"name": "SPCX", "fields": [
  {"index": 2, "name": "SID", "valueType": 1, "isRequired": true, "isSecondaryKey": true},
  {"index": 3, "name": "C", "valueType": 4, "isRequired": true},
  {"index": 4, "name": "G1", "valueType": 1, "isRequired": true, "isForeignKey": true},
  {"index": 5, "name": "G", "valueType": 1, "isRepeated": true, "isForeignKey": true}]},
 {"name": "RBEX", "fields": [
  {"index": 2, "name": "EID", "valueType": 1, "isRequired": true, "isPrimaryKey": true},
  {"index": 3, "name": "[blank]"},
  {"index": 4, "name": "REFGRID", "valueType": 1, "isRequired": true},
  {"index": 5, "name": "REFC", "valueType": 4, "isRequired": true},
  {"index": 6, "name": "WT", "valueType": 2, "isRequired": true, "isRepeated": true},
  {"index": 7, "name": "C", "valueType": 4, "isRepeated": true},
  {"index": 8, "name": "G", "valueType": 1, "isRepeated": true, "repeatLevel": 2},
  {"index": 12, "name": "ALPHA", "valueType": 3, "charList": ["ALPHA"]},
  {"index": 13, "name": "A", "valueType": 2}]},
 {"name": "ALTC", "fields": [
  {"index": 2, "name": "ID", "valueType": 1, "isRequired": true, "isPrimaryKey": true},
  {"index": 3, "name": "A", "valueType": 1}, {"index": 4, "name": "B", "valueType": 2},
  {"index": 12, "name": "C", "valueType": 1, "isRequired": true}],
  "altFields": [{"index": 2, "refIndex": 2}, {"index": 3, "refIndex": 3},
   {"index": 4, "name": "B", "valueType": 3}, {"index": 12, "refIndex": 12}]},
 {"name": "IGN", "fields": [{"index": 2, "valueType": 1}, {"index": 3, "valueType": 1, "isIgnored": true},
  {"index": 4, "name": "TEXT"}]},
 {"name": "CHL", "fields": [{"index": 2, "valueType": 3, "charList": ["YES", "NO"]},
  {"index": 3, "valueType": 1, "hasAlternate": true, "altValueType": 3, "altCharList": ["THRU"]}]},
 {"name": "SPX", "fields": [
  {"index": 2, "name": "ID1", "valueType": 1, "isPrimaryKey": true, "isRequired": true},
  {"index": 3, "name": "ID2", "valueType": 1, "isPrimaryKey": true, "hasAlternate": true, "altValueType": 3,
   "altCharList": ["THRU"]},
  {"index": 4, "name": "ID3", "valueType": 1, "isPrimaryKey": true, "hasAlternate": true, "altValueType": 3,
   "altCharList": ["THRU"]},
  {"index": 5, "name": "ID4", "valueType": 1, "isPrimaryKey": true}]},
 {"name": "LARGE6", "fields": [{"index": 2, "valueType": 1}, {"index": 6, "valueType": 2}]},
 {"name": "ABCDEFGH", "fields": [{"index": 2, "valueType": 1}, {"index": 3, "valueType": 2},
  {"index": 6, "valueType": 1}, {"index": 12, "valueType": 1}]},
 {"name": "TXT", "fields": [{"index": 2}, {"index": 3, "valueType": 3}]},
 {"name": "EMPTY"}
]})";

void loadLibrary(const QString &folder, const QString &name)
{
    // The settings must be stored before the folder is scanned, since load() is given neither
    // folder nor name. A failed QVERIFY leaves only this function, so the caller carries on in a
    // test already marked as failed.
    DSettings settings;
    settings.setValue("rezave/libraryPath", folder);
    settings.setValue("rezave/nastranVersion", name);
    settings.sync();
    CardLibrary::rescanFolder();
    QVERIFY(CardLibrary::load());
}

// The fields of a small-field card text, field 1 (the name) to 10 of every line.
QList<QStringList> smallFields(const QString &text)
{
    QList<QStringList> lines;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
        QStringList fields;
        // Reading past the end of a line gives an empty text, so every line yields exactly ten
        // entries and the callers can index them without a length check. The tenth entry takes
        // everything from column 73 on.
        for (int field = 0; field < 9; ++field)
            fields << line.mid(field * 8, 8).trimmed();
        fields << line.mid(72).trimmed();
        lines << fields;
    }
    return lines;
}

QString freeForm(const QString &text)
{
    QStringList lines;
    // The tenth field is dropped. A continuation line has an empty first field and so begins with
    // a comma, as free field needs. "GRID    1       0       0.      x" becomes
    // "GRID,1,0,0.,x,,,,".
    for (const QStringList &fields : smallFields(text))
        lines << fields.mid(0, 9).join(',');
    return lines.join('\n');
}

QString largeForm(const QString &text)
{
    QString result;
    const QList<QStringList> lines = smallFields(text);
    // Each small-field line becomes two lines of four 16-column fields, so a field keeps its
    // number in all three forms and one expected field number serves them all. The name and its
    // star must fit in 8 columns; INCLUDE and ENDDATA fill them exactly.
    for (int k = 0; k < lines.size(); ++k) {
        const QStringList &fields = lines.at(k);
        result += QString(k == 0 ? fields.at(0) + "*" : QString("*")).leftJustified(8);
        for (int field = 1; field <= 4; ++field)
            result += fields.at(field).leftJustified(16);
        result += "\n*       ";
        for (int field = 5; field <= 8; ++field)
            result += fields.at(field).leftJustified(16);
        result += "\n";
    }
    return result;
}

// One card of the shipped library: a text that must validate and, where there is one, a variant
// that must fail at a known field. Both are in small field, from which shippedLibrary_data()
// derives the other forms.
struct ShippedRow
{
    // Labels the data rows and need not be the bare card name: "CBAR G0" is a second form of CBAR.
    const char *name;
    const char *valid;
    // Null when the card has no failing variant; kind and field are then not used.
    const char *wrong;
    int kind;
    // Counted with the name as field 1. In the wrong GRID text the "x" stands in column 33, which
    // is field 5.
    int field;
};
// A wrong text may also fail at a field left blank: PBAR lacks its field 3, and the second SPC1
// has nothing after THRU in field 6.
const ShippedRow shippedRows[] = {
    {"GRID", "GRID    1       0       0.      1.      2.      0", "GRID    1       0       0.      x", 16, 5},
    {"CORD2R", "CORD2R  1       0       0.      0.      0.      0.      0.      1.\n        1.      0.      0.",
     "CORD2R  1       0       1", 16, 4},
    {"CQUAD4", "CQUAD4  1       1       1       2       3       4       45.",
     "CQUAD4  1       1       1       2       3       0", 16, 7},
    {"CTRIA3", "CTRIA3  1       1       1       2       3", "CTRIA3  1       1       1       2", 16, 6},
    {"CBAR", "CBAR    1       1       1       2       0.      1.      0.      GGG",
     "CBAR    1       1       1       2       0.      1.      0.      XXX", 16, 9},
    {"CBAR G0", "CBAR    1       1       1       2       3", "CBAR    1       1       1       2       X", 16, 6},
    {"PSHELL", "PSHELL  1       1       .1      1", "PSHELL  1       1       x", 16, 4},
    {"PBAR", "PBAR    1       1       1.      1.      1.      1.", "PBAR    1               1.", 16, 3},
    {"MAT1", "MAT1    1       2.1+5           .3      7.8-9", "MAT1    1       2.1+5           0.6", 16, 5},
    {"SPC1", "SPC1    1       123     1       2       3", "SPC1    1       7       1", 16, 3},
    {"SPC1 THRU", "SPC1    1       123     1       THRU    10", "SPC1    1       123     1       THRU", 16, 6},
    {"FORCE", "FORCE   1       1       0       1.      1.      0.      0.", "FORCE   1               0", 16, 3},
    {"PARAM", "PARAM   POST    -1", "PARAM   1", 16, 2},
    {"INCLUDE", "INCLUDE 'file.bdf'", nullptr, 0, 0},
    {"ENDDATA", "ENDDATA x", nullptr, 0, 0}, // anything after the name is ignored
};

QString pad(const QString &text, int width)
{
    // A text longer than the width is returned uncut, since leftJustified() truncates only on
    // request.
    return text.leftJustified(width);
}

QString blanks(int count)
{
    return QString(count, ' ');
}

// The cards of a deck: a line that begins with a letter starts a card, comment lines are left out.
QStringList deckCards(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty list, not a failure; roundTrip_data() then has only the
    // shipped rows to work with.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList cards;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('$'))
            continue;
        // The check for an empty list protects last(): a first line that does not begin with a
        // letter opens an entry of its own. Line breaks are put back only between the lines of a
        // card, so no card text ends in one.
        if (line.at(0).isLetter() || cards.isEmpty())
            cards << line;
        else
            cards.last() += "\n" + line;
    }
    return cards;
}

// Texts a generated field takes: plain values of each type, texts at the edges of a field's
// width and precision, and texts the field formats treat specially (commas, tabs, stars, blanks
// inside, letters beyond ASCII).
const char *const intTexts[] = {"0",  "1",   "2",  "3",        "7",         "12",         "100",         "1001",
                                "-1", "-20", "+5", "99999999", "123456789", "2147483647", "-2147483648", "12345678901"};
// The set reaches both ends of single precision: 3.4028235+38 is its largest value, 1.17549435-38
// its smallest normal one, and 1.e-40 lies below that. "5" has no decimal point, which a strict
// real field refuses.
const char *const realTexts[] = {"0.",           "1.",     "-1.5",      "1.5-3",      "2.1+5",     ".3",
                                 "-.25",         "1.E+10", "-7.25E-12", "1.23456789", "0.1234567", "-1.234567890123456",
                                 "3.4028235+38", "1.D0",   "1.e-40",    "7.",         "100.",      "1.17549435-38",
                                 "123456789.",   "5"};
// "0" and "7" are refused, because only the digits 1 to 6 name a degree of freedom; "1 3" is
// accepted and read as 13.
const char *const dofTexts[] = {"1", "2", "3", "6", "12", "123", "456", "123456", "1 3", "0", "7"};
// ABCDEFGH just fits a character value and ABCDEFGHI is one too long. Letters outside ASCII are
// given as UTF-8 bytes, which pick() decodes.
const char *const charTexts[] = {"YES",
                                 "NO",
                                 "THRU",
                                 "BY",
                                 "ALL",
                                 "POST",
                                 "P,",
                                 "AB,C",
                                 "X\tY",
                                 "A*B",
                                 "A+",
                                 "A=B",
                                 "ABCDEFGH",
                                 "ABCDEFGHI",
                                 "P Q",
                                 "\xC3\x89",
                                 "R\xC3\x89SUM\xC3\x89"};
// The texts with a leading comma are graded by length: ",abcdefg" fills the 8 columns of a small
// field exactly, and the 17 characters of ",2345678901234567" are one more than a large field
// holds.
const char *const untypedTexts[] = {"'a.bdf'", ",abc", ",", "a,b", "x",        "A B",      "'long/path/deck.bdf'",
                                    "*",       "+",    "=", "\tx", "\xC3\xA9", ",abcdefg", ",2345678901234567",
                                    "1."};

template<size_t size> QString pick(QRandomGenerator &random, const char *const (&texts)[size])
{
    // The array is taken by reference, so its size is known at compile time and the index stays
    // within it. The cast chooses the int overload of bounded(), which a size_t would leave
    // ambiguous.
    return QString::fromUtf8(texts[random.bounded(int(size))]);
}

// A text for a field of the given definition (null past the defined fields): mostly one of its
// type or of its list, now and then one of another kind.
QString generatedField(QRandomGenerator &random, const FieldDefinition *definition)
{
    // Without a definition there is no type to follow, so the text is an integer or a real with
    // equal chance.
    if (!definition)
        return random.bounded(2) ? pick(random, intTexts) : pick(random, realTexts);
    // A field that allows an alternate type uses it in one draw of four; the type and the list
    // must then come from the same side of the definition.
    const bool alternate = definition->hasAlternate && random.bounded(4) == 0;
    const int type = alternate ? definition->altValueType : definition->valueType;
    const QList<QByteArray> &list = alternate ? definition->altCharList : definition->charList;
    // In one draw of twelve the type is replaced by a random one, which may happen to be the same.
    // This gives the parser fields of the wrong kind as well.
    switch (random.bounded(12) == 0 ? random.bounded(5) : type) {
    case FieldDefinition::Int:
        return pick(random, intTexts);
    case FieldDefinition::Real:
        return pick(random, realTexts);
    case FieldDefinition::IntDof:
        return pick(random, dofTexts);
    case FieldDefinition::Char:
        // Two of three draws take a permitted text from the list; the rest may be any character
        // text, so that texts outside the list occur too.
        if (!list.isEmpty() && random.bounded(3))
            return QString::fromLatin1(list.at(random.bounded(list.size())));
        return pick(random, charTexts);
    default:
        return pick(random, untypedTexts);
    }
}

bool isMarkerField(int field)
{
    // These are the last field of a line and the first of the next, such as 10 and 11 or 20 and
    // 21, which hold the name or continuation marks and no data. Field 12 is the first data field
    // of the second line.
    return field % 10 == 0 || field % 10 == 1;
}

// The text of a card of the given field texts (index 2 up) in small (0), large (2) or free (1)
// field; fixed-field texts are cut to their field's width.
QString cardText(const QString &name, const QMap<int, QString> &fields, int format)
{
    // Without fields the last index is 1, the loop does not run, and the card is the bare name
    // with a line break.
    const int last = fields.isEmpty() ? 1 : fields.lastKey();
    QString text;
    // A line is written as soon as its first data field is reached: a last index of 11 needs one
    // line, 12 needs two.
    for (int line = 0; line * 10 + 2 <= last; ++line) {
        // A width of 0 stands for free field, where the text is neither padded nor cut. Otherwise
        // it is forced to the exact width, since one extra character would shift the fields after
        // it.
        auto field = [&](int n, int width) {
            const QString value = fields.value(line * 10 + n);
            return width ? value.leftJustified(width, ' ', true) : value;
        };
        if (format == 1) {
            text += line ? QString() : name;
            for (int n = 2; n <= 9; ++n)
                text += ',' + field(n, 0);
        } else if (format == 2) {
            // Ten fields take two lines in large field: fields 2 to 5 go on the first and 6 to 9
            // on the second, which always carries its own star.
            text += (line ? QString("*") : name + '*').leftJustified(8);
            for (int n = 2; n <= 5; ++n)
                text += field(n, 16);
            text += "\n*       ";
            for (int n = 6; n <= 9; ++n)
                text += field(n, 16);
        } else {
            text += (line ? QString() : name).leftJustified(8);
            for (int n = 2; n <= 9; ++n)
                text += field(n, 8);
        }
        text += '\n';
    }
    return text.isEmpty() ? name + '\n' : text;
}

// A random card of the definition that mostly validates: fields that fail are drawn again.
QString generatedCard(QRandomGenerator &random, const CardDefinition &definition, int format)
{
    // Both choices are maps of the definition, so this is a reference and not a copy. The field
    // pointers collected below therefore stay valid for as long as the definition does.
    const QMap<int, FieldDefinition> &layout
        = !definition.altFields.isEmpty() && random.bounded(3) == 0 ? definition.altFields : definition.fields;
    int last = layout.isEmpty() ? 1 : layout.lastKey();
    QVector<const FieldDefinition *> repeated;
    for (const FieldDefinition &field : layout) {
        if (field.isRepeated)
            repeated << &field;
    }
    // A card with repeated fields grows by 0 to 19 fields, enough to run over onto further lines.
    if (!repeated.isEmpty())
        last += random.bounded(20);
    QMap<int, QString> fields;
    auto draw = [&](int n) {
        auto found = layout.constFind(n);
        const FieldDefinition *field = found != layout.constEnd() ? &found.value() : nullptr;
        // Past the last defined field, any of the repeated definitions may supply the type. The
        // order of the group is not followed, so such a field often fails at first and is drawn
        // again below.
        if (!field && n > layout.lastKey() && !repeated.isEmpty())
            field = repeated.at(random.bounded(repeated.size()));
        // An optional field is left blank in one draw of five; a required one is never blanked
        // here.
        const bool blank = field && !field->isRequired && random.bounded(5) == 0;
        fields[n] = blank ? QString() : generatedField(random, field);
    };
    for (int n = 2; n <= last; ++n) {
        if (!isMarkerField(n))
            draw(n);
    }
    const QString name = QString::fromLatin1(definition.name);
    QString text = cardText(name, fields, format);
    // Each round parses the card and replaces only the field reported as wrong, so the valid part
    // is kept. After 60 rounds the text is returned even if it still fails, so the caller has to
    // parse it again and skip it in that case.
    for (int attempt = 0; attempt < 60; ++attempt) {
        DCard card;
        CardProblem problem;
        // Besides success, a problem outside the drawn fields ends the loop: field 0 or 1, a
        // marker field or a field past the last cannot be mended by drawing again.
        if (card.parse(&text, &problem) || problem.field < 2 || problem.field > last || isMarkerField(problem.field))
            break;
        // One time in three the failing field is cleared instead, which can end a repeated group
        // that no drawn text would fit.
        if (random.bounded(3) == 0)
            fields[problem.field].clear();
        else
            draw(problem.field);
        text = cardText(name, fields, format);
    }
    return text;
}

} // namespace

// The order of the slots matters: the temporary library is written once, and init() then loads
// whichever library the test needs.
class TestDCard : public QObject
{
    Q_OBJECT

private:
    // Holds the made-up library and must live as long as the test object, because init() and
    // keysAndFlags() load from it again later.
    QTemporaryDir folder;
    // Name of the library now loaded, empty before the first load. A test that loads another
    // library itself has to update it, or init() would wrongly skip a load.
    QString loaded;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // The file's base name is the name later given to loadLibrary(). The library text is
        // stored in compressed form.
        QFile file(folder.filePath("Fixture.cvl"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qCompress(QByteArray(fixtureLibrary)));
    }

    void init()
    {
        // Qt calls this before every data row, so a library is loaded only when it differs from
        // the current one. A new test that needs the shipped library must be added to this list,
        // or it will run on the made-up cards.
        const QByteArray function = QTest::currentTestFunction();
        const QString wanted = (function == "shippedLibrary" || function == "roundTrip"
                                || function == "generatedCardsReadBack" || function == "generatedCardRows")
            ? "NX Nastran 10"
            : "Fixture";
        if (wanted != loaded)
            loadLibrary(wanted == "Fixture" ? folder.path() : "./libraries", wanted);
        loaded = wanted;
    }

    void parseName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        // Names are returned in upper case, and the star of a large-field card is not part of the
        // name. Blank, comma, star and tab all end it.
        QTest::newRow("small") << "grid    1"
                               << "GRID";
        QTest::newRow("free") << "Cquad4,1"
                              << "CQUAD4";
        QTest::newRow("large") << "GRID*   1"
                               << "GRID";
        QTest::newRow("cut to 8") << "ABCDEFGHIJ"
                                  << "ABCDEFGH";
        QTest::newRow("tab") << "GRID\t1"
                             << "GRID";
        // A name needs two letters at its start: one letter followed by a blank, a leading digit
        // and a leading blank all give an empty name.
        QTest::newRow("one letter") << "G 1"
                                    << "";
        QTest::newRow("digit first") << "1GRID"
                                     << "";
        QTest::newRow("blank first") << " GRID"
                                     << "";
    }

    void parseName()
    {
        QFETCH(QString, text);
        DCard card;
        // The flag is set beforehand to prove that reading a new name drops a definition resolved
        // earlier.
        card.flags = DCard::Resolved;
        QTEST(card.parseName(QStringRef(&text)), "name");
        QVERIFY(!(card.flags & DCard::Resolved));
        QTEST(card.name(), "name");
    }

    void splitFields_data()
    {
        QTest::addColumn<QString>("text");
        // The count is one unused slot plus ten for every line, so 11 for one line and 21 for two.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("fields"); // from field 1 on
        const int fixed = DCard::Split;
        const int free = DCard::Split | DCard::FreeField;
        const int large = DCard::Split | DCard::LargeField;
        QTest::newRow("name only") << "GRID" << 11 << fixed << QStringList {"GRID", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("free") << "GRID,1" << 11 << free << QStringList {"GRID", "1", ""};
        // Only a comma within the first 9 columns makes a line free field. Here it stands in
        // column 10, so "1,2" is the text of a fixed field; the row below has it in column 9, and
        // the line is split at commas.
        QTest::newRow("comma in column 10") << "CQUAD4  1,2" << 11 << fixed << QStringList {"CQUAD4  ", "1,2", ""};
        QTest::newRow("comma in column 9") << "CQUAD4  ,1" << 11 << free << QStringList {"CQUAD4  ", "1", ""};
        // A star in column 9 belongs to field 2 and does not make the line large field.
        QTest::newRow("star in column 9")
            << "GRID    *1      2" << 11 << fixed << QStringList {"GRID    ", "*1      ", "2", ""};
        QTest::newRow("tenth field to the line's end")
            << "PBAR    1       2       3.      4.      5.      6.      7.      8.      +CONT1234567" << 11 << fixed
            << QStringList {"PBAR    ", "1       ", "2       ", "3.      ", "4.      ",
                            "5.      ", "6.      ", "7.      ", "8.      ", "+CONT1234567"};
        QTest::newRow("line ends inside a field")
            << "GRID    12345678123" << 11 << fixed << QStringList {"GRID    ", "12345678", "123", "", ""};
        // A tab ends the field it stands in and stays part of that field's slice; a tab alone is a
        // field without content.
        QTest::newRow("tabs") << "GRID\t1\t\t0." << 11 << fixed << QStringList {"GRID\t", "1\t", "\t", "0.", ""};
        QTest::newRow("small with continuation")
            << "CORD2R  1       0       0.      0.      0.      0.      0.      1.      +C\n+C      1.      0." << 21
            << fixed << QStringList {"CORD2R  ", "1       ", "0       ", "0.      ", "0.      ", "0.      ", "0.      ",
                                     "0.      ", "1.      ", "+C",       "+C      ", "1.      ", "0.",       ""};
        // Two large-field lines fill one set of ten slots. Text behind column 72 of the first line
        // is dropped, while on the second line it becomes field 10.
        QTest::newRow("large pair")
            << "GRID*   1               0               1.0             2.0             IGNORED\n"
               "*       3.0             0                                               +X"
            << 11 << large
            << QStringList {
                   "GRID*   ",         "1               ", "0               ", "1.0             ", "2.0             ",
                   "3.0             ", "0               ", "                ", "                ", "+X"};
        // A large-field line without its partner adds only half a line: 1 + 10 + 5 = 16 slots.
        QTest::newRow("large line at the end")
            << "GRID    1\nGRID*   2" << 16 << large
            << QStringList {"GRID    ", "1", "", "", "", "", "", "", "", "", "GRID*   ", "2", "", "", ""};
        QTest::newRow("free large") << "GRID*,1,0,1.,2.,junk\n*,3.,0,,,+C" << 11 << (free | DCard::LargeField)
                                    << QStringList {"GRID*", "1", "0", "1.", "2.", "3.", "0", "", "", "+C"};
        // The ninth comma is the last one that splits; the rest of the line, further commas
        // included, becomes field 10.
        QTest::newRow("free tenth field") << "SPCX,1,2,3,4,5,6,7,8,+A,9" << 11 << free
                                          << QStringList {"SPCX", "1", "2", "3", "4", "5", "6", "7", "8", "+A,9"};
        // A comment line inside the card is skipped: the next line is the card's second.
        QTest::newRow("comments") << "GRID    1   $ 2   3\n$ whole line\n        5" << 21 << fixed
                                  << QStringList {"GRID    ", "1   ", "", "", "", "", "", "", "", "", "        ", "5"};
        QTest::newRow("trailing newline") << "GRID    1\n" << 11 << fixed << QStringList {"GRID    ", "1"};
        QTest::newRow("trailing blank line") << "GRID    1\n   " << 11 << fixed << QStringList {"GRID    ", "1"};
    }

    void splitFields()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        // The text is placed 5 characters into a longer string, so slices counted from the start
        // of that string would point to the wrong characters.
        const QString card = "XXXX\n" + text; // slices are relative to the text passed
        const QStringRef ref = QStringRef(&card).mid(5);
        DCard parsed;
        // The expected flags do not contain Validated, so this shows that splitting replaces the
        // flags of an earlier parse.
        parsed.flags = DCard::Validated;
        const QVector<FieldSlice> slices = parsed.splitFields(ref);
        QTEST(slices.size(), "count");
        QTEST(parsed.flags, "flags");
        // Slot 0 is an empty slice, which lets the index of a slice equal the number of its field.
        QCOMPARE(slices.at(0).position, 0);
        QCOMPARE(slices.at(0).length, 0);
        for (int field = 1; field <= fields.size(); ++field)
            QCOMPARE(ref.mid(slices.at(field).position, slices.at(field).length).toString(), fields.at(field - 1));
    }

    void resolveField_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lenient");
        // A failure of 0 means that the field was accepted. The last column shows the stored value
        // as a letter for its type and the number or text; it is empty when no value was stored.
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("value");
        const int I = FieldValue::IntValue, R = FieldValue::RealValue, C = FieldValue::CharValue;
        const int D = FieldValue::IntDofValue, DP = FieldValue::DoublePrecision;
        const QByteArray real = "\"valueType\": 2";
        const QByteArray integer = "\"valueType\": 1";
        const QByteArray character = "\"valueType\": 3";
        const QByteArray dof = "\"valueType\": 4";
        // A sign after the digits is an exponent even without a letter: 1.5-3 is 1.5 times 10 to
        // the power -3, or 0.0015.
        QTest::newRow("nastran real") << real << "1.5-3" << false << 0 << R << "R:0.0015";
        QTest::newRow("nastran real +") << real << " 7.+2 " << false << 0 << R << "R:700";
        // A strict real needs a decimal point, a lenient one does not. In return the lenient
        // reading refuses the exponent without a letter, as the row after next shows.
        QTest::newRow("strict without point") << real << "15" << false << int(FieldValue::NotReal) << 0 << "";
        QTest::newRow("lenient without point") << real << "15" << true << 0 << R << "R:15";
        QTest::newRow("lenient nastran form") << real << "1.5-3" << true << int(FieldValue::NotReal) << R << "R:0";
        QTest::newRow("D exponent") << real << "1.0D-3" << false << 0 << (R | DP) << "R:0.001";
        QTest::newRow("D exponent with sign") << real << "7.D+2" << false << 0 << (R | DP) << "R:700";
        QTest::newRow("d exponent lenient") << real << "1.5d3" << true << 0 << (R | DP) << "R:1500";
        // The text has ten characters, more than a small field holds, so it is marked as double
        // although it uses no D exponent. The mark follows the length of the text whatever its
        // type: "-999999999" and the refused "ABCDEFGHI" carry it too.
        QTest::newRow("long text is double") << real << "1.23456789" << false << 0 << (R | DP) << "R:1.23456789";
        // The two ends of the range differ: 1.+39 in a small field is refused, while 7.89-50 is
        // kept as a double so that it does not become zero.
        QTest::newRow("beyond float") << real << "1.+39" << false << int(FieldValue::NotReal) << R << "R:0";
        QTest::newRow("below float is double") << real << "7.89-50" << false << 0 << (R | DP) << "R:7.89e-50";
        QTest::newRow("below float lenient") << real << "7.89e-50" << true << 0 << (R | DP) << "R:7.89e-50";
        QTest::newRow("not a number") << real << "1.x" << false << int(FieldValue::NotReal) << R << "R:0";
        QTest::newRow("inf") << real << "inf." << false << int(FieldValue::NotReal) << R << "R:0";
        QTest::newRow("int") << integer << "+12" << false << 0 << I << "I:12";
        QTest::newRow("int min") << integer << "-2147483648" << false << 0 << (I | DP) << "I:-2147483648";
        // One above the largest int is refused and not wrapped around, while the smallest int in
        // the row before is accepted.
        QTest::newRow("int overflow") << integer << "2147483648" << false << int(FieldValue::NotInt) << (I | DP)
                                      << "I:0";
        QTest::newRow("int nine digits") << integer << "-999999999" << false << 0 << (I | DP) << "I:-999999999";
        QTest::newRow("int ten digits") << integer << "1234567890" << false << 0 << (I | DP) << "I:1234567890";
        QTest::newRow("int minus zero") << integer << "-0" << false << 0 << I << "I:0";
        QTest::newRow("int sign alone") << integer << "+" << false << int(FieldValue::NotInt) << I << "I:0";
        QTest::newRow("int two signs") << integer << "+-1" << false << int(FieldValue::NotInt) << I << "I:0";
        QTest::newRow("int letter after digits") << integer << "12a" << false << int(FieldValue::NotInt) << I << "I:0";
        QTest::newRow("int blank inside") << integer << "1 2" << false << int(FieldValue::NotInt) << I << "I:0";
        // A decimal point in an integer field leaves neither value nor flags behind, whereas a
        // letter leaves the integer flag and a 0.
        QTest::newRow("int point after digits") << integer << "12." << false << int(FieldValue::NotInt) << 0 << "";
        QTest::newRow("real in int") << integer << "1.0" << false << int(FieldValue::NotInt) << 0 << "";
        QTest::newRow("text in int") << integer << "x" << false << int(FieldValue::NotInt) << I << "I:0";
        QTest::newRow("intdof") << dof << "1236" << false << 0 << D << "D:1236";
        // Blanks between the digits are dropped, so "1 2" and "12" give the same value.
        QTest::newRow("intdof blanks") << dof << "1 2" << false << 0 << D << "D:12";
        QTest::newRow("intdof 0") << dof << "0" << false << int(FieldValue::NotIntDof) << 0 << "";
        QTest::newRow("intdof 7") << dof << "17" << false << int(FieldValue::NotIntDof) << 0 << "";
        QTest::newRow("char") << character << "abc" << false << 0 << C << "C:abc";
        QTest::newRow("char 9 long") << character << "ABCDEFGHI" << false << int(FieldValue::NotChar) << DP << "";
        QTest::newRow("char digit first") << character << "1ABC" << false << int(FieldValue::NotChar) << 0 << "";
        // The list is compared without regard to case, yet the value keeps the case in which it
        // was typed.
        QTest::newRow("char list upper-cased") << character + ", \"charList\": [\"YES\", \"NO\"]"
                                               << "yes" << false << 0 << C << "C:yes";
        QTest::newRow("char not in list") << character + ", \"charList\": [\"YES\", \"NO\"]"
                                          << "MAYBE" << false << int(FieldValue::NotInCharList) << C << "C:MAYBE";
        // Equality with a real limit allows a small difference: against a limit of 0, the value
        // 1e-6 passes and 1e-4 does not.
        QTest::newRow("equal within tolerance") << real + ", \"limitType\": 1, \"limitValue\": 0"
                                                << "1.-6" << false << 0 << R << "R:1e-06";
        QTest::newRow("not equal beyond tolerance")
            << real + ", \"limitType\": 1, \"limitValue\": 0"
            << "1.-4" << false << int(FieldValue::BeyondLimit) << R << "R:0.0001";
        QTest::newRow("int > 0 fails") << integer + ", \"limitType\": 3, \"limitValue\": 0"
                                       << "0" << false << int(FieldValue::BeyondLimit) << I << "I:0";
        QTest::newRow("int limit truncated") << integer + ", \"limitType\": 6, \"limitValue\": 2.7"
                                             << "2" << false << 0 << I << "I:2";
        // Limits are stored as reals and may lie outside the int range. They must still compare
        // sensibly: the rows use 1e10 and -1e10, and both values are accepted.
        QTest::newRow("int limit beyond int") << integer + ", \"limitType\": 6, \"limitValue\": 1e10"
                                              << "5" << false << 0 << I << "I:5";
        QTest::newRow("int limit below int") << integer + ", \"limitType\": 5, \"limitValue\": -1e10"
                                             << "-2147483648" << false << 0 << (I | DP) << "I:-2147483648";
        QTest::newRow("real between") << real + ", \"limitType\": 9, \"limitValue\": -1, \"limitValue2\": 0.5"
                                      << "0.5" << false << 0 << R << "R:0.5";
        QTest::newRow("alternate char") << integer
                + ", \"hasAlternate\": true, \"altValueType\": 3, \"altCharList\": [\"THRU\"]"
                                        << "thru" << false << 0 << (C | FieldValue::Alternate) << "C:thru";
        // When the alternate type fails as well, the message should speak of the main type, so the
        // result of the first attempt is kept.
        QTest::newRow("alternate fails keeps first failure")
            << integer + ", \"hasAlternate\": true, \"altValueType\": 2"
            << "abc" << false << int(FieldValue::NotInt) << I << "I:0";
        // The limit belongs to the main type only: -1.5 is accepted as the alternate real although
        // the integer would have to be above 0.
        QTest::newRow("alternate skips limit")
            << integer + ", \"limitType\": 3, \"limitValue\": 0, \"hasAlternate\": true, \"altValueType\": 2"
            << "-1.5" << false << 0 << (R | FieldValue::Alternate) << "R:-1.5";
        QTest::newRow("foreign ref") << integer + ", \"isForeignKey\": true"
                                     << "5" << false << 0 << (I | FieldValue::ForeignRef) << "I:5";
        // Zero in a foreign key refers to no other card, so it gets no reference flag;
        // degree-of-freedom codes get none either, whatever their value.
        QTest::newRow("foreign zero") << integer + ", \"isForeignKey\": true"
                                      << "0" << false << 0 << I << "I:0";
        QTest::newRow("foreign intdof") << dof + ", \"isForeignKey\": true"
                                        << "5" << false << 0 << D << "D:5";
        QTest::newRow("required blank") << integer + ", \"isRequired\": true"
                                        << " \t " << false << int(FieldValue::RequiredEmpty) << int(FieldValue::Blank)
                                        << "";
        QTest::newRow("blank") << integer << "" << false << 0 << int(FieldValue::Blank) << "";
        QTest::newRow("must be blank") << QByteArray("\"name\": \"[blank]\"") << "x" << false
                                       << int(FieldValue::NotBlank) << 0 << "";
        QTest::newRow("no value type") << QByteArray("\"name\": \"FILE\"") << "'a.bdf'" << false << 0 << 0 << "";
    }

    void resolveField()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(bool, lenient);
        // The index 7 is arbitrary and only has to come back in the value, which shows that it is
        // taken from the definition.
        FieldDefinition definition
            = FieldDefinition::fromJson(QJsonDocument::fromJson("{\"index\": 7, " + field + "}").object());
        // The flag is set by hand here from the name "[blank]", because resolveField() goes by the
        // flag.
        definition.mustBeBlank = definition.name == "[blank]";
        const FieldValue value = DCard::resolveField(&definition, QStringRef(&text), lenient);
        QCOMPARE(int(value.index), 7);
        QTEST(int(value.failure), "failure");
        QTEST(int(value.flags), "flags");
        QTEST(describeValue(value), "value");

        // Without a definition the result is an empty value: no index, no flags and no failure.
        const FieldValue none = DCard::resolveField(nullptr, QStringRef(&text), lenient);
        QCOMPARE(int(none.index) + none.flags + none.failure, 0);
    }

    // Reals are read to the double nearest the written value (what strtod gives for the same value
    // in C syntax), rounded once more to single precision unless the field holds a double; forms
    // that are not reals are refused.
    void realsReadToNearest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lenient");
        QTest::addColumn<QString>("cText"); // empty: no real
        QTest::addColumn<bool>("isDouble");
        QTest::newRow("0.1") << "0.1" << false << "0.1" << false;
        // The leading blanks count towards the length: 11 characters make this a large-field text,
        // and the value is kept in double precision although it has a single digit.
        QTest::newRow("three tenths, large field") << "        0.3" << false << "0.3" << true;
        QTest::newRow("seven thousandths, large field") << "   .0070000" << false << "0.007" << true;
        QTest::newRow("point last") << "5." << false << "5" << false;
        QTest::newRow("point first") << "-.5" << false << "-0.5" << false;
        QTest::newRow("negative zero") << "-0." << false << "-0.0" << false;
        QTest::newRow("nastran exponent") << "+1.5+3" << false << "1.5e3" << false;
        QTest::newRow("nastran exponent, point last") << "1.-3" << false << "1e-3" << false;
        QTest::newRow("letter exponent of three digits") << "1.5e+003" << false << "1.5e3" << false;
        QTest::newRow("15 digits, large field") << "123456789012345." << false << "123456789012345" << true;
        QTest::newRow("16 digits") << "1234567890123456." << false << "1234567890123456" << true;
        QTest::newRow("15 digits after the point") << "-.123456789012345" << false << "-0.123456789012345" << true;
        // Sixteen digits do not fit the exact fast forms: two roundings would give ...521.2.
        QTest::newRow("16 digits with a fraction") << "955430966832521.1" << false << "955430966832521.1" << true;
        QTest::newRow("16 digits with an exponent") << "9.554309668325211+14" << false << "955430966832521.1" << true;
        QTest::newRow("15 digits around the point") << "1234567.89012345" << false << "1234567.89012345" << true;
        QTest::newRow("lenient with sign and point") << "+12.5" << true << "12.5" << false;
        QTest::newRow("sign and point only") << "+." << false << "" << false;
        QTest::newRow("leading zeros") << "0000000000000000001.25" << false << "1.25" << true;
        QTest::newRow("exponent -22") << "1.2345678-18" << false << "1.2345678e-18" << true;
        QTest::newRow("exponent -23") << "1.234567-17" << false << "1.234567e-17" << true;
        QTest::newRow("exponent +22") << "1.234567+22" << false << "1.234567e22" << true;
        QTest::newRow("D exponent") << "2.5D-1" << false << "0.25" << true;
        QTest::newRow("lenient without point") << "25" << true << "25" << false;
        QTest::newRow("lenient letter exponent") << "2.5E1" << true << "25" << false;
        QTest::newRow("point only") << "." << false << "" << false;
        QTest::newRow("exponent only") << ".e3" << true << "" << false;
        QTest::newRow("two points") << "1..5" << false << "" << false;
        QTest::newRow("letter without digits") << "1.5e" << false << "" << false;
        QTest::newRow("two exponents") << "1.5-3-2" << false << "" << false;
        // A bare sign as exponent is a form of the strict reading only, so the lenient reading
        // refuses what the row "nastran exponent" accepts.
        QTest::newRow("sign exponent, lenient") << "1.5-3" << true << "" << false;
        QTest::newRow("two signs") << "+-1.5" << false << "" << false;
        QTest::newRow("strict without point") << "25" << false << "" << false;
    }

    void realsReadToNearest()
    {
        QFETCH(QString, text);
        QFETCH(bool, lenient);
        QFETCH(QString, cText);
        QFETCH(bool, isDouble);
        const FieldDefinition definition
            = FieldDefinition::fromJson(QJsonDocument::fromJson("{\"index\": 2, \"valueType\": 2}").object());
        const FieldValue value = DCard::resolveField(&definition, QStringRef(&text), lenient);
        // An empty reference text marks a form that is no real, and only the failure code is
        // checked.
        if (cText.isEmpty()) {
            QCOMPARE(int(value.failure), int(FieldValue::NotReal));
            return;
        }
        QCOMPARE(int(value.failure), 0);
        QCOMPARE(bool(value.flags & FieldValue::DoublePrecision), isDouble);
        const double nearest = std::strtod(cText.toLatin1().constData(), nullptr);
        // A field in single precision is rounded twice, first to the nearest double and then to
        // float. The expected value has to follow the same two steps to match in every bit.
        const double expected = isDouble ? nearest : double(float(nearest));
        const double read = value.toDouble();
        // The bytes are compared because QCOMPARE allows a small difference between doubles, and
        // because an equality test would not tell -0.0 from 0.0.
        QCOMPARE(std::memcmp(&read, &expected, sizeof read), 0);
    }

    // A real as read from a field text (small field up to 8 characters, large field beyond) and
    // written again in a format: the text keeps the most digits the field holds (a positive value
    // loses its blank sign column where that column gives a digit), and reads back as the value.
    void realWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("written"); // empty: the value cannot be written in the format
        QTest::newRow("underflow, small") << "7.89-50" << 0 << " 7.89-50";
        QTest::newRow("underflow, free") << "7.89-50" << 1 << " 7.89-50";
        QTest::newRow("underflow, large") << "        7.89-50" << 2 << " 7.89-50        ";
        QTest::newRow("negative underflow, small") << "-1.5-45" << 0 << "-1.5-45 ";
        // A small field beyond single range is refused when read (NotReal): a large-field value
        // beyond it is written in large field only.
        QTest::newRow("overflow of single, large") << "         1.5+39" << 2 << " 1.5+39         ";
        // The value is read from a large field as a double. Small and free field would read it
        // back as single precision, where it is out of range, so nothing is written.
        QTest::newRow("overflow of single, large to small") << "         1.5+39" << 0 << "";
        QTest::newRow("overflow of single, large to free") << "         1.5+39" << 1 << "";
        QTest::newRow("blank that costs no digit") << "1.5" << 0 << " 1.5    ";
        // The digits and the point take all 8 columns, so the blank for the sign is given up. The
        // negative value below has no such column to spare and changes to the exponent form with
        // four digits.
        QTest::newRow("7 digits, small") << "7483648." << 0 << "7483648.";
        QTest::newRow("7 digits, free") << "7483648." << 1 << "7483648.";
        QTest::newRow("7 digits, negative") << "-7483648." << 0 << "-7.484+6";
        QTest::newRow("8 digits, small") << "74836480." << 0 << "7.4836+7";
        QTest::newRow("eight columns") << "123.456789" << 0 << "123.4568";
        // These two lists and the exponents run in parallel: entry i is the mantissa 1.23456789
        // with exponent i, written in 8 columns. The minus sign costs one digit: exponent 0 gives
        // 1.234568 but -1.23457.
        const char *const positive[]
            = {"1.235-12", "1.2346-5", "1.2346-4", ".0012346", ".0123457", ".1234568", "1.234568", "12.34568",
               "123.4568", "1234.568", "12345.68", "123456.8", "1234568.", "1.2346+7", "1.2346+8", "1.235+12"};
        const char *const negative[]
            = {"-1.23-12", "-1.235-5", "-1.235-4", "-.001235", "-.012346", "-.123457", "-1.23457", "-12.3457",
               "-123.457", "-1234.57", "-12345.7", "-123457.", "-1.235+6", "-1.235+7", "-1.235+8", "-1.23+12"};
        const int exponents[] = {-12, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 12};
        // The bound is the length of all three arrays, so a new exponent needs an entry in each
        // list and a higher bound.
        for (int i = 0; i < 16; ++i) {
            const QString value = QStringLiteral("1.23456789E%1").arg(exponents[i]);
            QTest::addRow("+1.23456789E%d", exponents[i]) << value << 0 << QString(positive[i]);
            QTest::addRow("-1.23456789E%d", exponents[i]) << "-" + value << 0 << QString(negative[i]);
        }
    }

    void realWritten()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(QString, written);
        const FieldDefinition definition
            = FieldDefinition::fromJson(QJsonDocument::fromJson("{\"index\": 2, \"valueType\": 2}").object());
        const FieldValue value = DCard::resolveField(&definition, QStringRef(&text), false);
        QCOMPARE(int(value.failure), 0);
        bool ok = false;
        const QString field = value.toFieldText(format, &ok);
        // Some values cannot be written in the format; they have to be reported through ok and not
        // come out as a shortened text.
        QCOMPARE(ok, !written.isEmpty());
        if (!ok)
            return;
        QCOMPARE(field, written);
        // Read back as the solver reads the field, within the digits written.
        const FieldValue again = DCard::resolveField(&definition, QStringRef(&field), false);
        QCOMPARE(int(again.failure), 0);
        // The pattern finds only a sign followed by digits up to the end, so it cuts off the
        // exponent but leaves a leading minus alone. "7.4836+7" leaves "7.4836", which is 5
        // digits.
        const int digits = significantDigits(field.section(QRegularExpression("[+-](?=\\d+ *$)"), 0, 0));
        // The allowed error is half a unit of the last digit written, relative to the value. With
        // 5 digits that is 0.00005: 74836480 may differ by about 3742, and 7.4836+7 is off by 480.
        QVERIFY2(std::fabs(again.toDouble() - value.toDouble())
                     <= std::fabs(value.toDouble()) * 0.5 * std::pow(10.0, 1 - digits),
                 qPrintable(QString::number(again.toDouble(), 'g', 17)));
    }

    void validate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<QString>("values"); // field:value of every stored value
        const int notBlank = CardProblem::FieldNotBlank, notResolved = CardProblem::FieldNotResolved;
        // The last column lists every stored value as field number and value. Optional blank
        // fields are not stored, so their numbers are missing from the list.
        QTest::newRow("grid") << "GRID    1       0       0.      1.      2." << true << 0 << 0 << ""
                              << "2=I:1 3=I:0 4=R:0 5=R:1 6=R:2";
        QTest::newRow("name only") << "GRID" << false << notResolved << 2 << ""
                                   << "2=";
        QTest::newRow("failing field blanks kept") << "GRID    1.5     " << false << notResolved << 2 << "1.5     "
                                                   << "2=";
        // GRID defines nothing beyond field 9, so any text in field 12 is an error, while a field
        // with only blanks there is accepted. The values read before the failure are kept in both
        // cases.
        QTest::newRow("undefined field") << "GRID,1,,1.,2.,3.\n,5" << false << notBlank << 12 << "5"
                                         << "2=I:1 4=R:1 5=R:2 6=R:3";
        QTest::newRow("undefined field empty") << "GRID,1,,1.,2.,3.\n, " << true << 0 << 0 << ""
                                               << "2=I:1 4=R:1 5=R:2 6=R:3";
        QTest::newRow("ignored field") << "IGN,1,5" << false << notBlank << 3 << "5"
                                       << "2=I:1";
        QTest::newRow("ignored field empty") << "IGN,1,,x" << true << 0 << 0 << ""
                                             << "2=I:1 4=";
        QTest::newRow("must be blank") << "RBEX,1,x" << false << notBlank << 3 << "x"
                                       << "2=I:1 3=";
        // The repeated definition at field 5 serves all the following fields. A blank one is
        // skipped without ending the group, and the numbering jumps from 9 to 12 over the marker
        // fields.
        QTest::newRow("single group") << "SPCX,1,123,10,11,,12,13,14\n,15,16" << true << 0 << 0 << ""
                                      << "2=I:1 3=D:123 4=I:10 5=I:11 7=I:12 8=I:13 9=I:14 12=I:15 13=I:16";
        QTest::newRow("single group text") << "SPCX,1,123,10,11,X" << false << notResolved << 6 << "X"
                                           << "2=I:1 3=D:123 4=I:10 5=I:11 6=I:0";
        // The group of grid points ends when ALPHA matches the definition after it. That
        // definition has index 12 but is met at field 13, so from there on a value's position and
        // its definition's index differ.
        QTest::newRow("nested group resync by char")
            << "RBEX,1,,100,123,1.,123,11,12\n,13,ALPHA,1.-5" << true << 0 << 0 << ""
            << "2=I:1 4=I:100 5=D:123 6=R:1 7=D:123 8=I:11 9=I:12 12=I:13 13=C:ALPHA 14=R:1e-05";
        // A real cannot be another grid point, so "2." starts the outer group again with a new
        // weight; 12 is then read as a degree-of-freedom code and 13 as a point.
        QTest::newRow("nested group second weight")
            << "RBEX,1,,100,123,1.,123,11,2.\n,12,13" << true << 0 << 0 << ""
            << "2=I:1 4=I:100 5=D:123 6=R:1 7=D:123 8=I:11 9=R:2 12=D:12 13=I:13";
        QTest::newRow("group ends in a failing field")
            << "RBEX,1,,100,123,1.,123,11,BETA" << false << notResolved << 9 << "BETA"
            << "2=I:1 4=I:100 5=D:123 6=R:1 7=D:123 8=I:11 9=C:BETA";
        // Field 4 is no real, so the card is tried again with the alternate layout, where the same
        // field is a character value.
        QTest::newRow("alternate succeeds") << "ALTC,1,2,XY" << true << 0 << 0 << ""
                                            << "2=I:1 3=I:2 4=C:XY";
        // The alternate layout gets further before it fails, so its problem is the one reported.
        // In the next row both layouts fail at field 2, and the main one is kept.
        QTest::newRow("alternate fails later") << "ALTC,1,2,XY\n,abc" << false << notResolved << 12 << "abc"
                                               << "2=I:1 3=I:2 4=C:XY 12=I:0";
        QTest::newRow("alternate fails earlier") << "ALTC,1.5" << false << notResolved << 2 << "1.5"
                                                 << "2=";
        // Field 12 is required but lies on a line the card does not have, so its absence is no
        // error. A required field on a line that is present is one, as "name only" shows.
        QTest::newRow("required beyond last line") << "ALTC,1,2,3." << true << 0 << 0 << ""
                                                   << "2=I:1 3=I:2 4=R:3";
        QTest::newRow("untyped field kept") << "IGN,1,,'a.bdf'" << true << 0 << 0 << ""
                                            << "2=I:1 4=";
    }

    void validate()
    {
        QFETCH(QString, text);
        QFETCH(QString, values);
        CardProblem problem;
        DCard card;
        QTEST(card.parse(&text, &problem), "ok");
        QTEST(int(problem.kind), "kind");
        QTEST(problem.field, "field");
        QTEST(problem.fieldText, "fieldText");
        // The problem points to its card even when parsing succeeds, so it must not be used after
        // the card is gone.
        QCOMPARE(problem.card, &card);
        // The flag means that the check was carried out, not that the card passed it.
        QVERIFY(card.flags & DCard::Validated);
        QStringList stored;
        for (auto value = card.values.constBegin(); value != card.values.constEnd(); ++value)
            stored << QString::number(value.key()) + "=" + describeValue(value.value());
        QCOMPARE(stored.join(' '), values);
        // Only these two rows may end up in the alternate layout; for every other row the flag has
        // to be clear.
        QCOMPARE(bool(card.flags & DCard::AlternateLayout),
                 QTest::currentDataTag() == QByteArray("alternate succeeds")
                     || QTest::currentDataTag() == QByteArray("alternate fails later"));
    }

    void keysAndFlags()
    {
        const QString gridText = "GRID    17";
        DCard grid;
        QVERIFY(grid.parse(QStringRef(&gridText)));
        QCOMPARE(grid.id, 17);
        // The mask checks the absent flags too: a card with one primary key has neither the
        // secondary nor the multiple flag.
        QCOMPARE(grid.flags & (DCard::PrimaryKeyId | DCard::SecondaryKeyId | DCard::MultipleIds | DCard::Resolved),
                 int(DCard::PrimaryKeyId | DCard::Resolved));
        QCOMPARE(grid.name(), QString("GRID"));
        QCOMPARE(grid.fieldDefinition(grid.values.value(2))->name, QByteArray("ID"));

        const QString spc = "SPCX,5,123,10";
        DCard set;
        QVERIFY(set.parse(&spc));
        QCOMPARE(set.id, 5);
        QVERIFY(set.flags & DCard::SecondaryKeyId);
        QVERIFY(set.flags & DCard::ForeignRefs);
        QVERIFY(set.flags & DCard::FreeField);

        const QString unknown = "NOPE    1";
        DCard none;
        CardProblem problem;
        QVERIFY(!none.parse(&unknown, &problem));
        QCOMPARE(int(problem.kind), int(CardProblem::CardNotFound));
        // Without a definition nothing could be checked, so both flags stay clear, yet the name is
        // still available for the message.
        QVERIFY(!(none.flags & (DCard::Validated | DCard::Resolved)));
        QCOMPARE(none.name(), QString("NOPE"));
        QVERIFY(!none.fieldDefinition(FieldValue()));

        DCard empty;
        // The cast is needed to choose the overload for a string pointer. A null text is reported
        // like an unknown card.
        QVERIFY(!empty.parse(static_cast<const QString *>(nullptr), &problem));
        QCOMPARE(int(problem.kind), int(CardProblem::CardNotFound));

        // A field without value type keeps its text.
        const QString untyped = "IGN,1,,  'a.bdf' ";
        DCard include;
        QVERIFY(include.parse(&untyped));
        // The blanks around the text are removed, and it is stored under its field number, apart
        // from the typed values.
        QCOMPARE(include.rawTexts, (FieldMap<QString> {{4, "'a.bdf'"}}));

        // A resolved card keeps its definition across a library reload.
        loadLibrary(folder.path(), "Fixture");
        // The library was loaded again just before. The card parsed earlier must still reach its
        // definition, so a reload may not free what existing cards use.
        QCOMPARE(grid.name(), QString("GRID"));
        QCOMPARE(grid.fieldDefinition(grid.values.value(2))->name, QByteArray("ID"));
    }

    void definitionFor()
    {
        const QString text = "IGN,1";
        DCard card;
        card.parse(&text);
        QCOMPARE(card.definitionFor(2, false, false)->index, qint16(2));
        // Field 3 of IGN is marked as ignored, so it has no usable definition. With the second
        // argument set, the same number leads to the next one, that of index 4, and 5 lies past
        // the end.
        QVERIFY(!card.definitionFor(3, false, false));
        QCOMPARE(card.definitionFor(3, true, false)->index, qint16(4));
        QVERIFY(!card.definitionFor(5, true, false));
        // IGN has no alternate fields, so the last argument finds nothing; a card that was never
        // parsed has no definitions at all.
        QVERIFY(!card.definitionFor(2, false, true));
        QVERIFY(!DCard().definitionFor(2, true, false));
    }

    void messages_data()
    {
        QTest::addColumn<QString>("text");
        // A problem gives text for at most one of the two columns: a card that is missing or
        // incomplete in the library is a warning, a wrong field is an error, and a valid card has
        // neither.
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("error");
        QTest::newRow("not found") << "NOPE,1"
                                   << "'NOPE' card reference not found in library"
                                   << "";
        QTest::newRow("incomplete") << "EMPTY,1"
                                    << "'EMPTY' card reference is incomplete"
                                    << "";
        QTest::newRow("not blank") << "IGN,1,5"
                                   << ""
                                   << "'IGN' field #3 '5' should be blank.";
        QTest::newRow("required") << "GRID"
                                  << ""
                                  << "'GRID' field #2 is empty but a 'Int' is required";
        QTest::newRow("not int") << "GRID    1.5"
                                 << ""
                                 << "'GRID' field #2 '1.5' cannot be resolved to 'Int'";
        // The field also allows an alternate type, so the message names both.
        QTest::newRow("type text") << "CHL,YES,1.5"
                                   << ""
                                   << "'CHL' field #3 '1.5' cannot be resolved to 'Int or Char'";
        QTest::newRow("limit") << "GRID,0"
                               << ""
                               << "'GRID' field #2 '0' is beyond the specified limit 'Int > 0'";
        QTest::newRow("char list") << "CHL,MAYBE"
                                   << ""
                                   << "'CHL' field #2 'MAYBE' is not in the permitted char list 'YES,NO'";
        // THRX is no integer but fits the alternate character type, so the message shows the list
        // of that type.
        QTest::newRow("alternate char list") << "CHL,NO,THRX"
                                             << ""
                                             << "'CHL' field #3 'THRX' is not in the permitted char list 'THRU'";
        QTest::newRow("ok") << "GRID,1"
                            << ""
                            << "";
    }

    void messages()
    {
        QFETCH(QString, text);
        DCard card;
        CardProblem problem;
        card.parse(&text, &problem);
        QTEST(problem.warningText(), "warning");
        QTEST(problem.errorText(), "error");
    }

    void messagesWithoutValue_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("error");
        // These rows set up problems that parsing this valid card would not report, to reach the
        // fallback texts: a field without a definition, a field number of 0, and a value that
        // holds no failure.
        QTest::newRow("no definition") << int(CardProblem::FieldNotResolved) << 5
                                       << "'GRID' field #5 'x' is unable to be resolved.";
        QTest::newRow("no definition, field 0")
            << int(CardProblem::FieldNotResolved) << 0 << "Unknown problem reporting 'field not resolved' error";
        QTest::newRow("no failure code") << int(CardProblem::FieldNotResolved) << 2
                                         << "Unknown problem reporting 'field not resolved' error";
        QTest::newRow("unknown") << int(CardProblem::UnknownError) << 2
                                 << "'GRID' field #2 'x' caused an unknown error";
    }

    void messagesWithoutValue()
    {
        QFETCH(int, kind);
        QFETCH(int, field);
        const QString text = "GRID,1";
        DCard card;
        QVERIFY(card.parse(&text));
        CardProblem problem;
        problem.card = &card;
        problem.kind = quint8(kind);
        problem.field = field;
        // The message quotes this text and not the card's own, whose field 2 holds 1.
        problem.fieldText = "x";
        QCOMPARE(problem.warningText(), QString());
        QTEST(problem.errorText(), "error");
    }

    // A message holds the first 64 characters of a field's text, however long the field is.
    void longFieldTextIsCut()
    {
        const QString field = QString(64, 'A') + QString(1000000, 'B');
        const QString text = "GRID,1," + field + "\n";
        DCard card;
        CardProblem problem;
        QVERIFY(!card.parse(&text, &problem));
        // Only the message is shortened; the problem keeps the complete text.
        QCOMPARE(problem.fieldText, field);
        const QString error = problem.errorText();
        QVERIFY2(error.contains("'" + QString(64, 'A') + "...'"), qPrintable(error.left(200)));
        QVERIFY(error.size() < 200);
    }

    void charValueHeldWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isChar");
        QTest::newRow("latin-1") << QString::fromUtf8("R\xC3\xA9SUM") << true;
        QTest::newRow("beyond latin-1") << QString::fromUtf8("R\xCE\xA9") << false;
        // Found by fuzzing: PARAM with a NUL in its value read back cut.
        QTest::newRow("nul") << QString("RA") + QChar(0) + "M" << false;
    }

    // A character value is one that its 8 Latin-1 bytes hold whole.
    void charValueHeldWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, isChar);
        FieldValue value;
        QCOMPARE(value.parseChar(QStringRef(&text)), isChar);
        // An accepted text has to come back unchanged; one that cannot is refused by parseChar()
        // and never stored in part.
        if (isChar)
            QCOMPARE(value.toChar(), text);
    }

    void parseDelimited_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QString>("sameAs");
        QTest::newRow("comma") << "GRID,1,,0.,0.,0." << QChar(',') << "GRID    1               0.      0.      0.";
        QTest::newRow("tab") << "GRID\t1\t\t0.\t0.\t0." << QChar('\t') << "GRID    1               0.      0.      0.";
        // The row is one line, so the cells with +A and +B stand where the marker fields 10 and 11
        // are. Skipping them puts 16 into field 12, as in the card written on two lines.
        QTest::newRow("continuation cells skipped")
            << "SPCX,1,123,10,11,12,13,14,15,+A,+B,16" << QChar(',') << "SPCX,1,123,10,11,12,13,14,15\n,16";
    }

    void parseDelimited()
    {
        QFETCH(QString, row);
        QFETCH(QChar, delimiter);
        QFETCH(QString, sameAs);
        DCard pasted;
        CardProblem problem;
        QVERIFY(pasted.parseDelimited(QStringRef(&row), delimiter, false, &problem));
        // The flag is set for any delimiter, so the tab row counts as free field too.
        QVERIFY(pasted.flags & DCard::FreeField);
        DCard expected;
        QVERIFY(expected.parse(&sameAs));
        // The keys are compared first, because the loop only visits the expected fields and would
        // not notice an extra value.
        QCOMPARE(pasted.values.keys(), expected.values.keys());
        for (int field : expected.values.keys()) {
            QCOMPARE(describeValue(pasted.values.value(field)), describeValue(expected.values.value(field)));
            QCOMPARE(pasted.values.value(field).index, expected.values.value(field).index);
        }
    }

    void parseDelimitedFailures()
    {
        DCard card;
        CardProblem problem;
        // Without a delimiter the text is a name alone: it is put in upper case, cut to 8
        // characters, and the card is reported as having no fields. Empty text gives the same kind
        // of problem.
        const QString noDelimiter = "grid1234567";
        QVERIFY(!card.parseDelimited(QStringRef(&noDelimiter), ',', false, &problem));
        QCOMPARE(int(problem.kind), int(CardProblem::FieldsEmpty));
        QCOMPARE(problem.errorText(), QString("'GRID1234' fields are all empty"));
        const QString empty;
        QVERIFY(!card.parseDelimited(QStringRef(&empty), ',', false, &problem));
        QCOMPARE(int(problem.kind), int(CardProblem::FieldsEmpty));

        // Lenient parsing accepts 15 as a real in field 4 and then stops at field 5, where 1.5-3
        // is not a form it reads.
        const QString plain = "GRID,1,,15,1.5-3";
        QVERIFY(!card.parseDelimited(QStringRef(&plain), ',', true, &problem));
        QCOMPARE(problem.field, 5);
        QCOMPARE(describeValue(card.values.value(4)), QString("R:15"));
        QVERIFY(card.flags & DCard::Lenient);
    }

    void expandIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("tooLarge");
        // The first id stays with the card itself, and the list holds the others: 1002, 1003 and
        // 1004 from the range and the single 1010 make 4.
        QTest::newRow("range and single") << "SPX     1001    THRU    1004    1010" << 4 << 1002 << 1010 << false;
        QTest::newRow("singles") << "SPX,1,5,3" << 2 << 5 << 3 << false;
        QTest::newRow("empty range") << "SPX,10,THRU,5" << 0 << 0 << 0 << false;
        // The range ends at the largest int, so counting up must stop without stepping past it.
        QTest::newRow("range at int max") << "SPX,2147483640,THRU,2147483647" << 7 << 2147483641 << 2147483647 << false;
        // The list holds at most 1000000 cards. The ids 2 to 1000001 fill it exactly and are no
        // problem; one more id is cut off and reported.
        QTest::newRow("at the cap") << "SPX,1,THRU,1000001" << 1000000 << 2 << 1000001 << false;
        QTest::newRow("beyond the cap") << "SPX,1,THRU,1000002" << 1000000 << 2 << 1000001 << true;
        QTest::newRow("huge range") << "SPX,1,THRU,2147483647" << 1000000 << 2 << 1000001 << true;
        QTest::newRow("single id") << "SPX,7" << 0 << 0 << 0 << false;
    }

    void expandIds()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        DCard card;
        QVERIFY(card.parse(&text));
        CardProblem problem;
        const QVector<DCard> cards = card.expandIds(&problem);
        QCOMPARE(cards.size(), count);
        if (count) {
            QTEST(cards.first().id, "first");
            QTEST(cards.last().id, "last");
            // Each listed card takes over the flags and the definition, so it can be used like one
            // that was parsed.
            QCOMPARE(cards.last().flags, card.flags);
            QCOMPARE(cards.last().definition, card.definition);
        }
        QFETCH(bool, tooLarge);
        QCOMPARE(problem.kind == CardProblem::UnknownError, tooLarge);
        if (tooLarge)
            QVERIFY(problem.errorText().contains("ID range is too large"));
        // The problem argument is optional, and leaving it out does not change the list.
        QCOMPARE(card.expandIds().size(), count);
    }

    void toText_data()
    {
        QTest::addColumn<QString>("text");
        // The values combine: 1 is free field, 2 is large field, 3 is both, and adding 4 asks for
        // the highest precision.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("output");
        const QString grid = "GRID,7,,1.5";
        QTest::newRow("small") << grid << 0 << "GRID    " + pad("7", 8) + blanks(8) + " 1.5    \n";
        QTest::newRow("free") << grid << 1 << "GRID,7,, 1.5\n";
        QTest::newRow("large") << grid << 2 << "GRID*   " + pad("7", 16) + blanks(16) + pad(" 1.5", 16) + "\n";
        QTest::newRow("free large") << grid << 3 << "GRID*,7,, 1.5\n";
        // At the highest precision the blank before a positive real is left out even when there is
        // room for it.
        QTest::newRow("max precision") << grid << 4 << "GRID    " + pad("7", 8) + blanks(8) + "1.5     \n";
        const QString precise = "GRID,1,,1.23456789";
        // The blank before a positive real goes where it would cost a digit.
        QTest::newRow("double small") << precise << 0 << "GRID    " + pad("1", 8) + blanks(8) + "1.234568\n";
        QTest::newRow("double max precision") << precise << 4 << "GRID    " + pad("1", 8) + blanks(8) + "1.234568\n";
        QTest::newRow("double large max precision")
            << precise << 6 << "GRID*   " + pad("1", 16) + blanks(16) + pad("1.23456789", 16) + "\n";
        const QString twoLines = "ALTC,7\n,12";
        QTest::newRow("fields 2 and 12 small")
            << twoLines << 0 << "ALTC    " + pad("7", 8) + blanks(56) + "\n" + blanks(8) + pad("12", 8) + "\n";
        QTest::newRow("fields 2 and 12 free") << twoLines << 1 << "ALTC,7,,,,,,,,\n,12\n";
        // In large field every card line takes two lines. Field 12 stands on the third, so the
        // second is written although it is empty, to keep the numbering.
        QTest::newRow("fields 2 and 12 large") << twoLines << 2
                                               << "ALTC*   " + pad("7", 16) + blanks(48) + "*\n*       " + blanks(64)
                + "*\n*       " + pad("12", 16) + "\n";
        QTest::newRow("fields 2 and 12 free large") << twoLines << 3 << "ALTC*,7,,,,*\n*,,,,,*\n*,12\n";
        QTest::newRow("large field 6 only")
            << "LARGE6,,,,,2.5" << 2 << "LARGE6* " + blanks(64) + "*\n*       " + pad(" 2.5", 16) + "\n";
        QTest::newRow("small field 6 only") << "LARGE6,,,,,2.5" << 0 << "LARGE6  " + blanks(32) + " 2.5    \n";
        // A name of 8 characters leaves no column for the star, so large field is not possible and
        // the card is written in plain free field instead.
        const QString eight = "ABCDEFGH,1,2.5,,,7\n,8";
        QTest::newRow("8-character name small")
            << eight << 0
            << "ABCDEFGH1        2.5                    7       " + blanks(24) + "\n" + blanks(8) + pad("8", 8) + "\n";
        QTest::newRow("8-character name large") << eight << 2 << "ABCDEFGH,1, 2.5,,,7,,,,\n,8\n";
        QTest::newRow("8-character name free large") << eight << 3 << "ABCDEFGH,1, 2.5,,,7,,,,\n,8\n";
        const QString wide = "GRID,123456789";
        // Nine digits do not fit 8 columns, and a cut number would be a wrong one, so the whole
        // card is refused.
        QTest::newRow("int too wide for small") << wide << 0 << "";
        QTest::newRow("int large") << wide << 2 << "GRID*   123456789       \n";
        QTest::newRow("int free") << wide << 1 << "GRID,123456789\n";
        QTest::newRow("untyped small") << "IGN,1,,'a.bdf'" << 0 << "IGN     " + pad("1", 8) + blanks(8) + "'a.bdf' \n";
        QTest::newRow("untyped free") << "IGN,1,,'a.bdf'" << 1 << "IGN,1,,'a.bdf'\n";
        // The quoted text has 15 characters, too many for a small field but within the 16 of a
        // large one.
        const QString path = "IGN,1,,'long/path.bdf'";
        QTest::newRow("untyped too wide") << path << 0 << "";
        QTest::newRow("untyped large") << path << 2
                                       << "IGN*    " + pad("1", 16) + blanks(16) + pad("'long/path.bdf'", 16) + "\n";
        QTest::newRow("char and dof") << "CHL,YES,THRU" << 1 << "CHL,YES,THRU\n";
        // A field that failed is written as a blank; the other fields keep their places.
        QTest::newRow("failed field written") << "GRID,1,,x" << 1 << "GRID,1,,\n";
        QTest::newRow("failed field small") << "GRID,1,,x" << 0 << "GRID    " + pad("1", 8) + blanks(16) + "\n";
        // Texts that would read back otherwise: a comma in free field, a tab in fixed field, a
        // comma at the start of field 2 (it would make the line free field).
        const QString comma = "TXT      ,abc   P,";
        // The text of field 2 is moved one column to the right, so its comma stands in column 10
        // and the line is still read as fixed field.
        QTest::newRow("comma texts small") << comma << 0 << "TXT      ,abc   P,      \n";
        QTest::newRow("comma texts large") << comma << 2 << "TXT*     ,abc" + blanks(11) + pad("P,", 16) + "\n";
        QTest::newRow("comma texts free") << comma << 1 << "";
        QTest::newRow("char ending in a comma free") << "TXT             P," << 1 << "";
        QTest::newRow("char ending in a comma small") << "TXT             P," << 0 << "TXT             P,      \n";
        // Here the text fills the field and cannot be moved, so the comma would stay in column 9
        // and the card is refused.
        QTest::newRow("leading comma filling field 2") << "TXT*     ,2345678" << 0 << "";
        QTest::newRow("tab in a char small") << "TXT,,X\tY" << 0 << "";
        QTest::newRow("tab in a char free") << "TXT,,X\tY" << 1 << "";
        QTest::newRow("unknown card") << "NOPE,1" << 0 << "";
        QTest::newRow("incomplete card") << "EMPTY,1" << 1 << "";
    }

    void toText()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(QString, output);
        DCard card;
        // Cards that fail are written too; only the reading back below is limited to valid ones.
        const bool valid = card.parse(&text);
        const QString written = card.toText(format);
        QCOMPARE(written, output);
        if (!valid || written.isEmpty())
            return;
        DCard again;
        again.parse(&written);
        QString difference;
        QVERIFY2(sameCardValues(card, again, format, &difference), qPrintable(difference));
        // The format read back must be the one asked for. The exceptions are large field for a
        // name of 8 characters, which becomes free field, and the precision bit, which leaves no
        // trace in the layout.
        QCOMPARE(again.fieldFormat(), (format & 2) && card.name().size() == 8 ? 1 : format & 3);
    }

    void notValidatedWritesNothing()
    {
        DCard card;
        QCOMPARE(card.toText(0), QString());
        QCOMPARE(card.fieldsText(','), QString());
        const QString text = "GRID    1";
        card.parseName(QStringRef(&text));
        // Name and slices alone do not make a card that can be written; parse() has to validate it
        // first.
        card.splitFields(QStringRef(&text));
        QCOMPARE(card.toText(1), QString());
    }

    void fieldsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fields");
        // The cells for fields 10 and 11 are written empty, so the position of a cell equals the
        // number of its field.
        QTest::newRow("continuation numbers") << "ALTC,7\n,12"
                                              << "ALTC,7,,,,,,,,,,12";
        QTest::newRow("types") << "GRID,1,,1.5,-2.25,1.23456789,,123"
                               << "GRID,1,,1.5,-2.25,1.23456789,,123";
        QTest::newRow("char and untyped") << "IGN,1,,'a.bdf'"
                                          << "IGN,1,,'a.bdf'";
        QTest::newRow("name only") << "LARGE6"
                                   << "LARGE6";
    }

    void fieldsText()
    {
        QFETCH(QString, text);
        DCard card;
        card.parse(&text);
        QTEST(card.fieldsText(','), "fields");
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        // The path is put together at compile time from a macro that the build has to define.
        QStringList cards = deckCards(QStringLiteral(CORVALE_SOURCE_DIR "/tests/core/data/cards-valid.bdf"));
        for (const ShippedRow &row : shippedRows)
            cards << QString::fromLatin1(row.valid);
        int number = 0;
        for (const QString &card : qAsConst(cards)) {
            ++number;
            // The running number keeps the row names apart when a card type occurs several times.
            for (int format : {0, 1, 2, 3, 4, 6})
                QTest::addRow("%d %s %d", number, qPrintable(card.section(QRegularExpression("[ ,*]"), 0, 0)), format)
                    << card << format;
        }
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        DCard card;
        CardProblem parseProblem;
        if (!card.parse(&text, &parseProblem))
            QFAIL(qPrintable("a valid card does not parse: " + text + '\n' + parseProblem.errorText()));
        const QString written = card.toText(format);
        // Every card in this test has to be writable in every format used here, so an empty result
        // is a failure and not a refusal.
        QVERIFY(!written.isEmpty());
        DCard again;
        CardProblem problem;
        QVERIFY2(again.parse(&written, &problem), qPrintable(written + problem.errorText()));
        QString difference;
        QVERIFY2(sameCardValues(card, again, format, &difference), qPrintable(written + difference));
    }

    void generatedCardsReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        // Qt calls a data function before init(), so the library whose names make up the rows has
        // to be loaded here. Recording it in the member spares init() a second load.
        loadLibrary("./libraries", "NX Nastran 10");
        loaded = "NX Nastran 10";
        QStringList names = CardLibrary::cardNames();
        names.sort();
        for (const QString &name : qAsConst(names)) {
            QTest::addRow("%s small", qPrintable(name)) << name << 0;
            QTest::addRow("%s large", qPrintable(name)) << name << 2;
            QTest::addRow("%s free", qPrintable(name)) << name << 1;
        }
    }

    // Random cards of every library card type: a card that validates is written in every format
    // so that it reads back to its values, or is refused.
    void generatedCardsReadBack()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        const CardDefinition *definition = CardLibrary::cardDefinition(name);
        QVERIFY(definition);
        // The seed depends only on the row's name and format, so a single row can be run again
        // alone and gets the same cards.
        QRandomGenerator random(qHash(name) ^ uint(format));
        int valid = 0;
        int written = 0;
        for (int round = 0; round < 40; ++round) {
            const QString text = generatedCard(random, *definition, format);
            DCard card;
            // generatedCard() may give up on a card that still fails; such a card is passed over.
            if (!card.parse(&text))
                continue;
            ++valid;
            // The output format is independent of the one the card was drawn in, so each card is
            // also converted between the forms.
            for (int writeFormat = 0; writeFormat < 8; ++writeFormat) {
                const QString output = card.toText(writeFormat);
                if (output.isEmpty())
                    continue;
                ++written;
                DCard again;
                CardProblem problem;
                const QString context = QString("%1\n-> format %2:\n%3").arg(text).arg(writeFormat).arg(output);
                QVERIFY2(again.parse(&output, &problem), qPrintable(context + problem.errorText()));
                QString difference;
                QVERIFY2(sameCardValues(card, again, writeFormat, &difference), qPrintable(context + difference));
            }
        }
        // At least 4 of the 40 cards have to validate, or the test could pass without having
        // compared anything.
        QVERIFY2(valid >= 4, qPrintable(QString::number(valid)));
        QVERIFY(written >= valid);
    }

    void generatedCardRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("output");
        // A dof code with a blank read "13" after a group of grid points reads as one more point.
        const QString rbe3 = "RBE3    1               1       123     1.      123     1       2\n"
                             "        1 3\n";
        // The refusal holds for both forms, while the same card without its last field is written
        // as usual in the row after.
        QTest::newRow("dof code after a point group small") << rbe3 << 0 << "";
        QTest::newRow("dof code after a point group free") << rbe3 << 1 << "";
        QTest::newRow("dof code alone") << "RBE3    1               1       123     1.      123     1       2" << 1
                                        << "RBE3,1,,1,123, 1.,123,1,2\n";
        // The largest single-precision real rounded up to 4 digits reads beyond the range.
        QTest::newRow("largest real, maximum precision")
            << "CELAS2,100,3.4028235+38,12" << 4 << "CELAS2  100     3.402+3812      \n";
        // Rounded to four digits the value would be 3.403+38, which is above the single-precision
        // range, so it is written as 3.402+38. Eight columns hold no more digits, so both
        // precisions give the same text.
        QTest::newRow("largest real") << "CELAS2,100,3.4028235+38,12" << 0 << "CELAS2  100     3.402+3812      \n";
        QTest::newRow("beyond single precision in small field")
            << "CELAS2* 100             1.0+39          12" << 0 << "";
    }

    // Cards the generated cards found written so that they read back otherwise.
    void generatedCardRows()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        DCard card;
        QVERIFY(card.parse(&text));
        const QString written = card.toText(format);
        QTEST(written, "output");
        if (written.isEmpty())
            return;
        DCard again;
        QVERIFY(again.parse(&written));
        QVERIFY(sameCardValues(card, again, format));
    }

    void shippedLibrary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("field");
        for (const ShippedRow &row : shippedRows) {
            const QString valid = QString::fromLatin1(row.valid);
            QTest::addRow("%s small", row.name) << valid << true << 0 << 0;
            QTest::addRow("%s large", row.name) << largeForm(valid) << true << 0 << 0;
            QTest::addRow("%s free", row.name) << freeForm(valid) << true << 0 << 0;
            // The valid forms are added before this check, so INCLUDE and ENDDATA are still tested
            // in all three.
            if (!row.wrong)
                continue;
            const QString wrong = QString::fromLatin1(row.wrong);
            QTest::addRow("%s small wrong", row.name) << wrong << false << row.kind << row.field;
            // The expected field number is the same in each form, because the conversion keeps a
            // field's number.
            QTest::addRow("%s large wrong", row.name) << largeForm(wrong) << false << row.kind << row.field;
            QTest::addRow("%s free wrong", row.name) << freeForm(wrong) << false << row.kind << row.field;
        }
    }

    void shippedLibrary()
    {
        QFETCH(QString, text);
        DCard card;
        CardProblem problem;
        QTEST(card.parse(&text, &problem), "ok");
        // Whatever problem is found must also give a message, even for rows that would fail the
        // checks after this one.
        QVERIFY2(problem.kind == 0 || !problem.errorText().isEmpty(), qPrintable(text));
        QTEST(int(problem.kind), "kind");
        QTEST(problem.field, "field");
    }
};

QTEST_GUILESS_MAIN(TestDCard)
#include "tst_dcard.moc"
