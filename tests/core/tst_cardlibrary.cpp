/*
 * Exercises the reading of card libraries: compressed JSON files that CardLibrary finds in a
 * folder, loads as a whole and serves by card name. The usual path is to build JSON text, compress
 * it into the fixture folder, point the settings at it, rescan, load, and then check the resulting
 * CardDefinition and FieldDefinition values. Data functions supply the rows for the test of the
 * same name. The settings and the loaded library are shared by the tests and are not reset between
 * them, so a test has to load its own library before it looks anything up. Some tests also need
 * the packed library beside the executable or the cvlpack tool from the build folder.
 */
#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"

#include <QAtomicInt>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// The file is closed when the local QFile goes out of scope, so its bytes are on disk before the
// caller loads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Lets callers name files in folders that do not exist yet, such as "sub/Deep.cvl".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY returns from this helper only: a failed open is recorded as a test failure, but the
    // calling test runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The name is the one shown in the library list, not a file name: "NX Nastran 10" stands for
// NX_Nastran_10.cvl. Nothing puts the old settings back, so they hold until the next call.
void setLibrary(const QString &folder, const QString &name)
{
    DSettings settings;
    settings.setValue("rezave/libraryPath", folder);
    settings.setValue("rezave/nastranVersion", name);
}

// The text is pasted in unescaped, so it must be valid JSON objects separated by commas. Version 1
// is the highest format version the loader accepts, as version() checks.
QByteArray cardsJson(const QByteArray &cards)
{
    return "{\"version\": 1, \"bulk\": [" + cards + "]}";
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot with the
// same name plus "_data". The helpers therefore stay under plain private, where they are not run
// as tests.
class TestCardLibrary : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run; init() empties it before each test.
    QTemporaryDir folder;

    // Packs a JSON text as "Test.cvl" in the fixture folder and loads it.
    bool loadBytes(const QByteArray &fileBytes)
    {
        // The order matters: the file and the settings must be in place before the rescan, and the
        // rescan must come before the load that relies on it.
        writeFile(folder.filePath("Test.cvl"), fileBytes);
        setLibrary(folder.path(), "Test");
        CardLibrary::rescanFolder();
        return CardLibrary::load();
    }
    // qCompress puts the uncompressed size, four bytes in big-endian order, before the zlib
    // stream. The loader expects that layout, and brokenFiles_data() edits that size.
    bool loadJson(const QByteArray &json) { return loadBytes(qCompress(json)); }
    // Meant for the text of a single card: it returns the first name in the sorted list. The
    // result is null if the load fails, and callers check it before use.
    const CardDefinition *loadCard(const QByteArray &card)
    {
        if (!loadJson(cardsJson(card)))
            return nullptr;
        return CardLibrary::cardDefinition(CardLibrary::cardNames().value(0));
    }

private slots:
    // Runs before each test and again before each data row, so no row sees files left by another.
    void init()
    {
        QVERIFY(folder.isValid());
        // This deletes the folder itself along with its contents, so it has to be created again.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }

    // "loads" is what load() returns and "loaded" is what isLoaded() says afterwards. A version
    // that is absent, fractional, text or above 1 is refused, while 0 and negative whole numbers
    // pass.
    void version_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("loaded");
        const QByteArray bulk = "\"bulk\": [{\"name\": \"GRID\"}]";
        QTest::newRow("absent") << "{" + bulk + "}" << false << false;
        QTest::newRow("1.5") << "{\"version\": 1.5, " + bulk + "}" << false << false;
        QTest::newRow("string") << "{\"version\": \"1\", " + bulk + "}" << false << false;
        QTest::newRow("2") << "{\"version\": 2, " + bulk + "}" << false << false;
        QTest::newRow("0") << "{\"version\": 0, " + bulk + "}" << true << true;
        QTest::newRow("1") << "{\"version\": 1, " + bulk + "}" << true << true;
        QTest::newRow("-3") << "{\"version\": -3, " + bulk + "}" << true << true;
        // The row where the two results differ: load() succeeds, yet with no card nothing counts
        // as loaded. The explicit QByteArray is needed because a bare literal would be stored as a
        // QString and not fit the column.
        QTest::newRow("empty bulk") << QByteArray("{\"version\": 1, \"bulk\": []}") << true << false;
    }

    void version()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, loads);
        QFETCH(bool, loaded);
        QCOMPARE(loadJson(json), loads);
        QCOMPARE(CardLibrary::isLoaded(), loaded);
        QCOMPARE(CardLibrary::hasCardDefinition("GRID"), loaded);
    }

    // Each row breaks a file in one way and gives the reason that must appear in the error text.
    // The order of the loader's checks shows in the last rows: the version is judged before the
    // cards, so an empty or absent "bulk" is not what gets reported there.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = qCompress(cardsJson("{\"name\": \"GRID\"}"));
        QByteArray corrupt = good;
        // Starting at byte 8 leaves the four size bytes and the start of the zlib stream intact,
        // so the failure comes from the compressed data and not from the stated size.
        for (int i = 8; i < corrupt.size(); i += 3)
            corrupt[i] = char(corrupt[i] ^ 0x5a);
        // Overwrites the stated size and leaves the stream alone. Calling data() detaches the
        // copy, so the shared bytes of "good" do not change.
        auto withHint = [&good](quint32 hint) {
            QByteArray bytes = good;
            qToBigEndian(hint, reinterpret_cast<uchar *>(bytes.data()));
            return bytes;
        };
        // The true size, read back from the prefix, so that the two hint rows miss it by just 5
        // bytes in either direction.
        const quint32 size = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(good.constData()));
        QFile shipped(QCoreApplication::applicationDirPath() + "/libraries/NX_Nastran_10.cvl");
        // If the library is absent the function returns here, before a single row has been added.
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray whole = shipped.readAll();
        QByteArray noise(4096, Qt::Uninitialized);
        // A fixed seed gives the same noise on each run, which the expected reason depends on. The
        // first step gives 87628868, whose top byte is 5, so the noise states a size of at least 5
        // * 2^24 = 83886080 bytes and is refused as out of range.
        quint32 state = 12345;
        for (char &byte : noise) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        QTest::newRow("corrupt zlib") << corrupt << "the compressed data is damaged";
        QTest::newRow("hint too small") << withHint(size - 5) << "the data is larger than the size it states";
        QTest::newRow("hint too large") << withHint(size + 5) << "the data is smaller than the size it states";
        QTest::newRow("hint beyond limit")
            << withHint(0xffffffffu) << "the data size it states is out of range (it is no card library)";
        // The length is passed because the constructor would otherwise stop at the first NUL and
        // yield an empty array.
        QTest::newRow("too short") << QByteArray("\0\0", 2) << "the file is too short to be a card library";
        // The size prefix survives the cut, so the loader notices the damage only when the stream
        // stops before its end.
        QTest::newRow("shipped library cut in half")
            << whole.left(whole.size() / 2) << "the compressed data ends early (the file is cut short)";
        QTest::newRow("random bytes") << noise << "the data size it states is out of range (it is no card library)";
        // The text is 24 characters long, so the parser reports the open array at the very end of
        // the text.
        QTest::newRow("broken json") << qCompress("{\"version\": 1, \"bulk\": [")
                                     << "its text is not valid JSON (unterminated array at character 24)";
        QTest::newRow("array") << qCompress("[{\"version\": 1}]") << "its text is not a JSON object";
        QTest::newRow("empty object") << qCompress("{}") << "it holds nothing";
        QTest::newRow("no version") << qCompress("{\"bulk\": []}") << "it states no whole format version";
        QTest::newRow("newer version") << qCompress("{\"version\": 2}")
                                       << "its format version 2 is newer than this program reads";
    }

    // A library that cannot be read leaves none loaded and says why in one sentence: the library,
    // its file and the reason. A later load that succeeds clears it.
    void brokenFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // A good library is loaded first, so that the checks below prove the failed load dropped
        // it and did not merely leave an empty state.
        QVERIFY(loadJson(cardsJson("{\"name\": \"GRID\"}")));
        QVERIFY(CardLibrary::isLoaded());
        QCOMPARE(CardLibrary::errorString(), QString());
        QVERIFY(!loadBytes(bytes));
        QVERIFY(!CardLibrary::isLoaded());
        QVERIFY(!CardLibrary::cardDefinition("GRID"));
        // Passing both values to one arg() call fills them in a single pass, so a percent sign
        // inside the first is not taken for a placeholder.
        QCOMPARE(CardLibrary::errorString(),
                 QString("The card library 'Test' could not be loaded because %1; its file is '%2'.")
                     .arg(reason, QDir::toNativeSeparators(folder.filePath("Test.cvl"))));
        QVERIFY(loadJson(cardsJson("{\"name\": \"GRID\"}")));
        QCOMPARE(CardLibrary::errorString(), QString());
    }

    // A library that loads no card, or that is not there, says so too.
    void nothingLoadedSaysWhy()
    {
        // load() returns true here although no card was read, so its result alone does not tell
        // whether a library is in use; isLoaded() or errorString() does.
        QVERIFY(loadJson("{\"version\": 1, \"bulk\": []}"));
        QCOMPARE(CardLibrary::errorString(),
                 QString("The card library 'Test' could not be loaded because it holds no "
                         "cards; its file is '%1'.")
                     .arg(QDir::toNativeSeparators(folder.filePath("Test.cvl"))));
        // No rescan follows, so load() itself must pick up the newly chosen name from the
        // settings.
        setLibrary(folder.path(), "Missing");
        QVERIFY(!CardLibrary::load());
        QCOMPARE(CardLibrary::errorString(),
                 QString("The card library 'Missing' is not in the library folder '%1'.")
                     .arg(QDir::toNativeSeparators(folder.path())));
        setLibrary(folder.path(), "");
        QVERIFY(!CardLibrary::load());
        QCOMPARE(CardLibrary::errorString(), QString("No card library is chosen in the options."));
    }

    // "through" is the textThrough expected for field 3, with 0 when it is absent or not whole.
    // The card is marked only if the text reaches past its own field: 3 to 9 counts, 3 to 3 does
    // not.
    void textOverFields_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<int>("through");
        QTest::addColumn<bool>("overFields");
        QTest::newRow("none") << QByteArray("{\"index\": 3}") << 0 << false;
        QTest::newRow("over fields 3 to 9") << QByteArray("{\"index\": 3, \"textThrough\": 9}") << 9 << true;
        QTest::newRow("its own field only") << QByteArray("{\"index\": 3, \"textThrough\": 3}") << 3 << false;
        QTest::newRow("not a whole number") << QByteArray("{\"index\": 3, \"textThrough\": 9.5}") << 0 << false;
        QTest::newRow("inherited") << QByteArray("{\"index\": 2, \"textThrough\": 9}, {\"index\": 3, \"refIndex\": 2}")
                                   << 9 << true;
        QTest::newRow("its own over the inherited")
            << QByteArray("{\"index\": 2, \"textThrough\": 9}, {\"index\": 3, \"refIndex\": 2, \"textThrough\": 6}")
            << 6 << true;
        // The row closes the "fields" array and opens "altFields"; the brackets that the test
        // appends then close that one. Field 3 of the main layout has no textThrough, so the 9
        // must not show.
        QTest::newRow("alternate layout only")
            << QByteArray("{\"index\": 3}], \"altFields\": [{\"index\": 3, \"textThrough\": 9}") << 0 << false;
    }

    // A field whose text runs on over the following fields marks its card (main layout only).
    void textOverFields()
    {
        QFETCH(QByteArray, fields);
        const CardDefinition *card = loadCard("{\"name\": \"C\", \"fields\": [" + fields + "]}");
        QVERIFY(card);
        // QTEST compares with the named column of the current row. The cast is needed because the
        // column holds an int and the types must match exactly.
        QTEST(int(card->fields.value(3).textThrough), "through");
        QTEST(card->hasTextOverFields, "overFields");
    }

    // Names are case-sensitive, so "grid" and "GRID" are two cards, and the name list is sorted
    // with upper case before lower case. When a name occurs twice, the later card replaces the
    // earlier one.
    void loadedLibrary()
    {
        QVERIFY(loadJson("{\"version\": 1, \"description\": \"Test lib\", \"revision\": 7, \"bulk\": ["
                         "{\"name\": \"grid\"}, {\"name\": \"CQUAD4\", \"cards\": [\"CQUAD4\", \"CTRIA3\"]},"
                         "{\"name\": \"GRID\", \"description\": \"first\"},"
                         "{\"name\": \"GRID\", \"description\": \"second\"}, 5]}"));
        QCOMPARE(CardLibrary::description(), QString("Test lib"));
        QCOMPARE(CardLibrary::revision(), 7);
        // A bulk element that is no object reads as an empty card named "".
        QCOMPARE(CardLibrary::cardNames(), (QStringList {"", "CQUAD4", "GRID", "grid"}));
        QCOMPARE(CardLibrary::cardDefinition("GRID")->description, QByteArray("second"));
        QVERIFY(!CardLibrary::cardDefinition("Grid"));
        QCOMPARE(CardLibrary::cardDefinition("CQUAD4")->cards, (QList<QByteArray> {"CQUAD4", "CTRIA3"}));
        // Five bulk elements leave four definitions, because the two GRID entries share one place.
        QCOMPARE(CardLibrary::cardDefinitions().size(), 4);

        setLibrary(folder.path(), "Missing");
        QVERIFY(!CardLibrary::load());
        QVERIFY(!CardLibrary::isLoaded());
        // A failed load also resets the description and revision, so nothing of the previous
        // library shows through.
        QCOMPARE(CardLibrary::description(), QString());
        QCOMPARE(CardLibrary::revision(), 0);
    }

    // A value of the wrong JSON type is not converted but read as if it were absent: the number 1
    // is not true, the text "2" is not a family, and 1e12 does not fit the value type and becomes
    // 0.
    void readingRules()
    {
        const CardDefinition *card = loadCard(
            "{\"name\": \"C\", \"family\": \"2\", \"fields\": ["
            "{\"index\": 2.5, \"name\": \"A\"},"
            "{\"index\": 5, \"isRequired\": 1, \"isRepeated\": \"true\", \"name\": 5,"
            " \"charList\": [\"A\", 3, \"B\"], \"limitValue\": \"1\", \"valueType\": 1e12},"
            "{\"index\": \"3\", \"name\": \"C\"},"
            "{\"index\": 4, \"repeatLevel\": 2, \"limitType\": 11, \"limitValue\": 2.5, \"isIgnored\": true,"
            " \"isPrimaryKey\": true, \"isForeignKey\": true, \"isSecondaryKey\": true, \"hasAlternate\": true,"
            " \"altValueType\": 3, \"default\": \"1.0\", \"refName\": \"R\", \"foreignFamily\": 3}]}");
        QVERIFY(card);
        QCOMPARE(card->family, quint8(0));
        // The indexes 2.5 and "3" both read as 0, so fields A and C meet at key 0 and the later
        // one, C, stays.
        QCOMPARE(card->fields.keys(), (QList<int> {0, 4, 5}));
        QCOMPARE(card->fields.value(0).name, QByteArray("C"));
        const FieldDefinition &five = card->fields.value(5);
        QVERIFY(!five.isRequired);
        QVERIFY(!five.isRepeated);
        QVERIFY(five.name.isEmpty());
        // An entry that is not text becomes an empty one and is not dropped, so the entries after
        // it keep their positions.
        QCOMPARE(five.charList, (QList<QByteArray> {"A", "", "B"}));
        // A missing limit value is NaN and not 0, because 0 is a valid limit.
        QVERIFY(std::isnan(five.limitValue));
        QCOMPARE(five.valueType, quint8(0));
        QVERIFY(!five.isNestedRepeat);
        const FieldDefinition &four = card->fields.value(4);
        // The nesting comes from repeatLevel 2; field 5 above states no level and is not nested.
        QVERIFY(four.isNestedRepeat);
        QVERIFY(four.isIgnored);
        QVERIFY(four.hasAlternate);
        // The field sets all three key flags, but keyKind holds one kind, and the foreign key
        // takes precedence.
        QCOMPARE(four.keyKind, quint8(FieldDefinition::ForeignKey));
        QCOMPARE(four.limitType, quint8(11));
        QCOMPARE(four.limitValue, 2.5f);
        QCOMPARE(four.altValueType, quint8(3));
        QCOMPARE(four.defaultValue, QByteArray("1.0"));
        QCOMPARE(four.refName, QByteArray("R"));
        // A family number n is stored as the bit 1 << (n - 1), so 3 becomes 0x04.
        QCOMPARE(four.foreignFamily, quint8(0x04));
        QVERIFY(card->hasForeignKey);
    }

    // A field with refIndex starts from the referenced field and then applies what it states
    // itself. The target must already have been read: main fields can refer to earlier main
    // fields, and alternate fields to the finished main layout.
    void inheritance()
    {
        // Field 9 exists but comes after field 5, so it cannot be referred to yet; field 30 exists
        // nowhere. ignoreMessage also makes the test fail if the warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^card catalog error: C, field 5 refIndex 9"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^card catalog error: C, field 8 refIndex 30"));
        const CardDefinition *card
            = loadCard("{\"name\": \"C\", \"fields\": ["
                       "{\"index\": 2, \"name\": \"A\", \"description\": \"d\", \"valueType\": 1, \"isRequired\": true,"
                       " \"charList\": [\"X\"], \"limitType\": 5, \"limitValue\": 1, \"isForeignKey\": true,"
                       " \"foreignCards\": [\"GRID\"], \"foreignFamily\": 3},"
                       "{\"index\": 3, \"refIndex\": 2, \"name\": \"B\", \"isRequired\": true, \"isRepeated\": true,"
                       " \"valueType\": 2, \"charList\": [], \"limitValue\": 4},"
                       "{\"index\": 4, \"refIndex\": 2},"
                       "{\"index\": 5, \"refIndex\": 9, \"name\": \"E\"},"
                       "{\"index\": 6, \"name\": \"[blank]\"},"
                       "{\"index\": 9, \"name\": \"N\"}],"
                       "\"altFields\": ["
                       "{\"index\": 7, \"refIndex\": 6}, {\"index\": 12, \"name\": \"[blank]\"},"
                       "{\"index\": 8, \"refIndex\": 30}, {\"index\": 13, \"refIndex\": 9, \"isRequired\": true}]}");
        QVERIFY(card);
        const FieldDefinition &b = card->fields.value(3);
        // The index is the field's own and is not taken over from the reference.
        QCOMPARE(b.index, qint16(3));
        QCOMPARE(b.name, QByteArray("B"));
        QCOMPARE(b.description, QByteArray("d"));
        QCOMPARE(b.valueType, quint8(2));
        // An empty charList counts as not stated, so the inherited list stays.
        QCOMPARE(b.charList, QList<QByteArray> {"X"});
        QCOMPARE(b.limitType, quint8(5));
        QCOMPARE(b.limitValue, 4.0f);
        QCOMPARE(b.keyKind, quint8(FieldDefinition::ForeignKey));
        QCOMPARE(b.foreignCards, QList<QByteArray> {"GRID"});
        QCOMPARE(b.foreignFamily, quint8(0x04));
        // A flag that is set flips the inherited one. Field 3 sets isRequired over an inherited
        // true and gets false, its isRepeated over false gives true, and field 4 sets nothing and
        // stays required.
        QVERIFY(!b.isRequired);
        QVERIFY(b.isRepeated);
        const FieldDefinition &d = card->fields.value(4);
        QCOMPARE(d.name, QByteArray("A"));
        QVERIFY(d.isRequired);
        QCOMPARE(d.limitValue, 1.0f);
        const FieldDefinition &e = card->fields.value(5);
        QCOMPARE(e.name, QByteArray("E"));
        // With the reference unresolved, field 5 keeps what it states itself and has defaults for
        // the rest.
        QCOMPARE(e.valueType, quint8(0));
        QVERIFY(card->fields.value(6).mustBeBlank);
        QVERIFY(!card->fields.value(9).mustBeBlank);
        // In the main layout the name "[blank]" marks a field that must be blank. An alternate
        // field gets the mark by referring to such a field, as 7 does, but not by bearing the name
        // itself, as 12 shows.
        QVERIFY(card->altFields.value(7).mustBeBlank);
        QVERIFY(!card->altFields.value(12).mustBeBlank);
        // A failed reference does not remove the field from the layout.
        QCOMPARE(card->altFields.value(8).index, qint16(8));
        QCOMPARE(card->altFields.value(13).name, QByteArray("N"));
        QVERIFY(card->altFields.value(13).isRequired);
        QCOMPARE(card->primaryKeyIndex, qint16(0));
        QVERIFY(card->hasForeignKey);
    }

    // "primary" and "secondary" are field indexes, with 0 for none. A primary key hides a
    // secondary one. "multiple" is true for a second key field or a key that repeats; a foreign
    // key does not count towards it.
    void keys_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("secondary");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("none") << QByteArray("{\"index\": 2}") << 0 << 0 << false << false;
        QTest::newRow("primary") << QByteArray("{\"index\": 2, \"isPrimaryKey\": true}") << 2 << 0 << false << false;
        QTest::newRow("secondary") << QByteArray("{\"index\": 2, \"isSecondaryKey\": true}") << 0 << 2 << false
                                   << false;
        QTest::newRow("primary then secondary")
            << QByteArray("{\"index\": 2, \"isPrimaryKey\": true}, {\"index\": 3, \"isSecondaryKey\": true}") << 2 << 0
            << true << false;
        QTest::newRow("repeated primary")
            << QByteArray("{\"index\": 3, \"isPrimaryKey\": true, \"isRepeated\": true}") << 3 << 0 << true << false;
        QTest::newRow("foreign only") << QByteArray("{\"index\": 2, \"isForeignKey\": true}") << 0 << 0 << false
                                      << true;
        // Field 4 inherits the key flag, so there are two key fields. The index stays at the
        // first, 2, and the card counts as having multiple keys.
        QTest::newRow("inherited key") << QByteArray(
            "{\"index\": 2, \"isSecondaryKey\": true}, {\"index\": 4, \"refIndex\": 2}")
                                       << 0 << 2 << true << false;
        QTest::newRow("alternate keys ignored")
            << QByteArray("{\"index\": 2, \"isPrimaryKey\": true}], \"altFields\": [{\"index\": 3, \"isPrimaryKey\": "
                          "true}, {\"index\": 4, \"isForeignKey\": true}")
            << 2 << 0 << false << false;
    }

    void keys()
    {
        QFETCH(QByteArray, fields);
        const CardDefinition *card = loadCard("{\"name\": \"C\", \"fields\": [" + fields + "]}");
        QVERIFY(card);
        QTEST(int(card->primaryKeyIndex), "primary");
        QTEST(int(card->secondaryKeyIndex), "secondary");
        QTEST(card->hasMultipleKeys, "multiple");
        QTEST(card->hasForeignKey, "foreign");
    }

    // Numbers 1 to 8 map to one bit each, so 6 gives 1 << 5 = 0x20. Others give 0 with a warning,
    // except 0 itself, which means that no family is stated and passes silently.
    void families_data()
    {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("warns");
        QTest::newRow("absent") << QByteArray("0") << 0 << "<undefined>" << false;
        QTest::newRow("1") << QByteArray("1") << 0x01 << "Singleton" << false;
        QTest::newRow("6") << QByteArray("6") << 0x20 << "Property" << false;
        QTest::newRow("8") << QByteArray("8") << 0x80 << "Other" << false;
        QTest::newRow("9") << QByteArray("9") << 0 << "<undefined>" << true;
        QTest::newRow("-1") << QByteArray("-1") << 0 << "<undefined>" << true;
    }

    void families()
    {
        QFETCH(QByteArray, family);
        QFETCH(bool, warns);
        if (warns) {
            // Expected twice because the row's number is used both as the card's family and as the
            // field's foreignFamily, and each use warns once.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^card catalog error: C, family"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^card catalog error: C, family"));
        }
        const CardDefinition *card = loadCard("{\"name\": \"C\", \"family\": " + family
                                              + ", \"fields\": [{\"index\": 2, \"foreignFamily\": " + family + "}]}");
        QVERIFY(card);
        QTEST(int(card->family), "code");
        QTEST(int(card->fields.value(2).foreignFamily), "code");
        // familyName() takes the stored bit, not the number written in the JSON.
        QTEST(CardDefinition::familyName(card->family), "name");
    }

    // Limit types whose values are missing count as no limit; duplicates keep the later field.
    void fieldsRepaired()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^card catalog error: C, field 2 has limitType 3"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^card catalog error: C, field 3 has limitType 7"));
        const CardDefinition *card = loadCard("{\"name\": \"C\", \"fields\": ["
                                              "{\"index\": 2, \"valueType\": 1, \"limitType\": 3},"
                                              "{\"index\": 3, \"valueType\": 2, \"limitType\": 7, \"limitValue\": 0},"
                                              "{\"index\": 4, \"name\": \"first\"},"
                                              "{\"index\": 4, \"name\": \"second\", \"limitType\": 4, "
                                              "\"limitValue\": 0}]}");
        QVERIFY(card);
        QCOMPARE(card->fields.value(2).limitType, quint8(0));
        // Limit type 7 bounds the value on both sides and so needs two values. This field states
        // only the first, so the whole limit is dropped.
        QCOMPARE(card->fields.value(3).limitType, quint8(0));
        QCOMPARE(card->fields.value(4).name, QByteArray("second"));
        // Here the limit value is 0 but it is stated, so the limit stays.
        QCOMPARE(card->fields.value(4).limitType, quint8(4));
        QCOMPARE(card->fields.size(), 3);
    }

    // Underscores in a file name show as spaces, so the two NX files give one name. Only the last
    // suffix is cut off, in either case, so "v.2.CVL" becomes "v.2". Dot files, subfolders, other
    // suffixes and a folder named like a library are left out.
    void folderScan()
    {
        const QByteArray bytes = qCompress(cardsJson("{\"name\": \"GRID\"}"));
        writeFile(folder.filePath("NX_Nastran_10.cvl"), bytes);
        writeFile(folder.filePath("NX Nastran 10.cvl"), bytes);
        writeFile(folder.filePath("v.2.CVL"), bytes);
        writeFile(folder.filePath(".hidden.cvl"), bytes);
        writeFile(folder.filePath("sub/Deep.cvl"), bytes);
        writeFile(folder.filePath("notes.txt"), bytes);
        QDir(folder.path()).mkdir("folder.cvl");
        setLibrary(folder.path(), "v.2");
        CardLibrary::rescanFolder();
        QCOMPARE(CardLibrary::libraryNames(), (QStringList {"NX Nastran 10", "v.2"}));
        QVERIFY(CardLibrary::load());
        QVERIFY(CardLibrary::isLoaded());

        // A folder that does not exist gives an empty list and a failed load, with nothing kept
        // from the earlier scan.
        setLibrary(folder.filePath("missing"), "v.2");
        CardLibrary::rescanFolder();
        QCOMPARE(CardLibrary::libraryNames(), QStringList());
        QVERIFY(!CardLibrary::load());
    }

    // A relative library folder is resolved against the folder of the executable, not the current
    // one. The test moves the current folder elsewhere so that the two cannot be confused.
    void relativeFolder()
    {
        // The process id keeps runs that happen at the same time out of each other's folder.
        const QString relative = "scan-" + QString::number(QCoreApplication::applicationPid());
        const QString besideExecutable = QCoreApplication::applicationDirPath() + "/" + relative;
        writeFile(besideExecutable + "/Rel_Lib.cvl", qCompress(cardsJson("{\"name\": \"GRID\"}")));
        const QString current = QDir::currentPath();
        QDir::setCurrent(folder.path());
        setLibrary(relative, "Rel Lib");
        CardLibrary::rescanFolder();
        // The names are taken first and compared last: a failing QCOMPARE returns at once and
        // would leave the current folder changed and the scan folder behind.
        const QStringList names = CardLibrary::libraryNames();
        QDir::setCurrent(current);
        QDir(besideExecutable).removeRecursively();
        QCOMPARE(names, QStringList {"Rel Lib"});
    }

    // "field" is pasted after the index of a single field. typeText names the type and any
    // alternate, limitText works the limit into the type, and alternateText describes the
    // alternate, or says NoValueType if there is none.
    void texts_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("limitText");
        QTest::addColumn<QString>("alternateText");
        QTest::newRow("plain int") << QByteArray("\"valueType\": 1") << "Int"
                                   << "Int"
                                   << "NoValueType";
        QTest::newRow("real 0<v<1") << QByteArray(
            "\"valueType\": 2, \"limitType\": 7, \"limitValue\": 0, \"limitValue2\": 1")
                                    << "Real"
                                    << "0 < Real < 1"
                                    << "NoValueType";
        QTest::newRow("int >= 1") << QByteArray("\"valueType\": 1, \"limitType\": 5, \"limitValue\": 1") << "Int"
                                  << "Int \u2265 1"
                                  << "NoValueType";
        QTest::newRow("int != 0") << QByteArray("\"valueType\": 1, \"limitType\": 2, \"limitValue\": 0") << "Int"
                                  << "Int \u2260 0"
                                  << "NoValueType";
        QTest::newRow("real <= v <=") << QByteArray(
            "\"valueType\": 2, \"limitType\": 10, \"limitValue\": -1.5, \"limitValue2\": 1e6")
                                      << "Real"
                                      << "-1.5 \u2264 Real \u2264 1e+06"
                                      << "NoValueType";
        // Limits of an Int field lose their fraction in the text, so 2.7 shows as 2.
        QTest::newRow("int lo <= v < hi")
            << QByteArray("\"valueType\": 1, \"limitType\": 8, \"limitValue\": 0, \"limitValue2\": 2.7") << "Int"
            << "0 \u2264 Int < 2"
            << "NoValueType";
        // For a Char field the list of allowed words is shown and the numeric limit is not.
        QTest::newRow("char list") << QByteArray(
            "\"valueType\": 3, \"charList\": [\"YES\", \"NO\"], \"limitType\": 3, \"limitValue\": 1")
                                   << "Char"
                                   << "Char (YES,NO)"
                                   << "NoValueType";
        // Limit type 11 gives an empty text, not the bare type name that a field without a limit
        // shows.
        QTest::newRow("limit type 11") << QByteArray("\"valueType\": 2, \"limitType\": 11") << "Real" << QString()
                                       << "NoValueType";
        QTest::newRow("alternate") << QByteArray(
            "\"valueType\": 1, \"hasAlternate\": true, \"altValueType\": 3, \"altCharList\": [\"THRU\"]")
                                   << "Int or Char"
                                   << "Int"
                                   << "Char (THRU)";
        QTest::newRow("alternate real") << QByteArray("\"valueType\": 1, \"hasAlternate\": true, \"altValueType\": 2")
                                        << "Int or Real"
                                        << "Int"
                                        << "Real";
        QTest::newRow("no type") << QByteArray("\"valueType\": 9") << "NoValueType"
                                 << "NoValueType"
                                 << "NoValueType";
    }

    void texts()
    {
        QFETCH(QByteArray, field);
        const CardDefinition *card = loadCard("{\"name\": \"C\", \"fields\": [{\"index\": 2, " + field + "}]}");
        QVERIFY(card);
        const FieldDefinition &definition = card->fields.value(2);
        QTEST(definition.typeText(), "typeText");
        QTEST(definition.limitText(), "limitText");
        QTEST(definition.alternateText(), "alternateText");
    }

    // Int values are cut towards zero, so -2.7 gives -2. Numbers are written with up to six
    // significant digits: 123456 appears in full, while 1000000 turns into 1e+06, for Int as well.
    void limitValueText_data()
    {
        QTest::addColumn<int>("valueType");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("int 2.7") << 1 << 2.7 << "2";
        QTest::newRow("int -2.7") << 1 << -2.7 << "-2";
        QTest::newRow("real 0.5") << 2 << 0.5 << "0.5";
        QTest::newRow("real 1e6") << 2 << 1e6 << "1e+06";
        QTest::newRow("int 1e6") << 1 << 1e6 << "1e+06";
        QTest::newRow("real 123456") << 2 << 123456.0 << "123456";
        QTest::newRow("real 1e-5") << 2 << 1e-5 << "1e-05";
    }

    void limitValueText()
    {
        QFETCH(int, valueType);
        QFETCH(double, value);
        FieldDefinition definition;
        definition.valueType = quint8(valueType);
        // Both limits get the same value, so one expected text serves for both forms of the call
        // below.
        definition.limitValue2 = float(value);
        definition.limitValue = float(value);
        QTEST(definition.limitValueText(), "text");
        QTEST(definition.limitValueText(true), "text");
        definition.charList = {"A", "", "B"};
        QCOMPARE(definition.charListText(), QString("A,,B"));
    }

    // Two threads look cards up while this one keeps replacing the library. The readers follow the
    // pointer they got during a reload, which works because a definition outlives its library.
    void reloadWhileLookingUp()
    {
        QVERIFY(loadJson(cardsJson("{\"name\": \"GRID\", \"fields\": [{\"index\": 2, \"name\": \"ID\"}]}")));
        QAtomicInt stop(0);
        QAtomicInt found(0);
        auto reader = [&stop, &found] {
            while (!stop.loadAcquire()) {
                if (const CardDefinition *card = CardLibrary::cardDefinition("GRID")) {
                    if (card->fields.value(2).name == "ID")
                        found.ref();
                }
                CardLibrary::hasCardDefinition("GRID");
                CardLibrary::cardNames();
            }
        };
        QFuture<void> first = QtConcurrent::run(reader);
        QFuture<void> second = QtConcurrent::run(reader);
        QElapsedTimer timer;
        timer.start();
        // Reloads at least 100 times, then goes on until a reader has found the card or 20 seconds
        // have passed, since the reader threads may start late.
        for (int i = 0; i < 100 || (found.loadAcquire() == 0 && timer.elapsed() < 20000); ++i)
            CardLibrary::load();
        // The readers hold references to the local variables, so they must be stopped and waited
        // for before any check that could return early.
        stop.storeRelease(1);
        first.waitForFinished();
        second.waitForFinished();
        QVERIFY(CardLibrary::isLoaded());
        QVERIFY(found.loadAcquire() > 0);
    }

    // A definition stays valid after its library was replaced.
    void definitionsOutliveReload()
    {
        QVERIFY(loadJson(cardsJson("{\"name\": \"GRID\", \"fields\": [{\"index\": 2, \"name\": \"OLD\"}]}")));
        // Held across the next load on purpose; the values read through it must still be the old
        // ones.
        const CardDefinition *old = CardLibrary::cardDefinition("GRID");
        QVERIFY(loadJson(cardsJson("{\"name\": \"GRID\", \"fields\": [{\"index\": 2, \"name\": \"NEW\"}]}")));
        QCOMPARE(old->fields.value(2).name, QByteArray("OLD"));
        QCOMPARE(CardLibrary::cardDefinition("GRID")->fields.value(2).name, QByteArray("NEW"));
    }

    // Packs a JSON file with the real tool, unpacks it again and loads the packed file, so tool
    // and loader are checked against the same format.
    void cvlpackRoundTrip()
    {
        const QString tool = QStringLiteral(CORVALE_BINARY_DIR "/cvlpack");
        // The doubled backslash leaves the escape in the JSON text, where the parser turns it into
        // the letter.
        const QByteArray json = "{\"version\": 1, \"description\": \"Tr\\u00e4ger\", \"bulk\": [{\"name\": \"GRID\", "
                                "\"fields\": [{\"index\": 2, \"limitValue\": 0.5, \"charList\": [\"A\"]}]}]}";
        writeFile(folder.filePath("src/Round_Trip.json"), json);
        QProcess pack;
        pack.start(tool, {folder.filePath("src/Round_Trip.json"), folder.filePath("Round_Trip.cvl")});
        // Also false if the tool could not be started, so the exit code is read only after a real
        // run.
        QVERIFY(pack.waitForFinished());
        QCOMPARE(pack.exitCode(), 0);
        QProcess unpack;
        unpack.start(tool, {"--unpack", folder.filePath("Round_Trip.cvl")});
        QVERIFY(unpack.waitForFinished());
        QCOMPARE(unpack.exitCode(), 0);
        // Compared as parsed documents, so spacing, key order and the way letters are escaped do
        // not matter.
        QCOMPARE(QJsonDocument::fromJson(unpack.readAllStandardOutput()), QJsonDocument::fromJson(json));

        setLibrary(folder.path(), "Round Trip");
        CardLibrary::rescanFolder();
        QVERIFY(CardLibrary::load());
        QCOMPARE(CardLibrary::description(), QString::fromUtf8("Tr\u00e4ger"));

        // Invalid JSON must give a non-zero exit code and leave no output file that the folder
        // scan could pick up.
        writeFile(folder.filePath("src/Broken.json"), "{\"bulk\": [");
        QProcess broken;
        broken.start(tool, {folder.filePath("src/Broken.json"), folder.filePath("Broken.cvl")});
        QVERIFY(broken.waitForFinished());
        QVERIFY(broken.exitCode() != 0);
        QVERIFY(!QFile::exists(folder.filePath("Broken.cvl")));
    }

    // The lookup by a card's stored bytes gives what the lookup by its name gives, for every
    // shipped card and for names that do not resolve; after a reload it follows the new library.
    void storedNameLookup()
    {
        setLibrary("./libraries", "NX Nastran 10");
        CardLibrary::rescanFolder();
        QVERIFY(CardLibrary::load());
        const QStringList names = CardLibrary::cardNames();
        // Keeps the loop below from passing on an empty or nearly empty list.
        QVERIFY(names.size() > 100);
        // Builds the eight stored bytes: one Latin-1 byte per character, padded with NULs, so
        // "GRID" is followed by four. A name of eight characters fills the array and has no
        // terminator.
        auto stored = [](const QString &name) {
            char bytes[8] = {};
            const QByteArray latin1 = name.toLatin1();
            std::memcpy(bytes, latin1.constData(), size_t(qMin(latin1.size(), 8)));
            return QByteArray(bytes, 8);
        };
        // The array has room for eight bytes and no final NUL, so the lookup must not read beyond
        // them.
        auto byBytes = [](const QByteArray &bytes) {
            char name[8];
            std::memcpy(name, bytes.constData(), 8);
            return CardLibrary::cardDefinition(name);
        };
        // Compares pointers, so both lookups must reach the same object. Two nulls would compare
        // equal too, which is why GRID is checked on its own afterwards.
        for (const QString &name : names)
            QVERIFY2(byBytes(stored(name)) == CardLibrary::cardDefinition(name), qPrintable(name));
        QVERIFY(byBytes(stored("GRID")));
        QVERIFY(!byBytes(stored("grid"))); // cards store their names in upper case
        QVERIFY(!byBytes(stored("NOSUCHCD")));
        // The name ends at its first NUL, as DCard::name reads it.
        QCOMPARE(byBytes(QByteArray("GRID\0XYZ", 8)), CardLibrary::cardDefinition(QString("GRID")));
        // A leading NUL makes the name empty, whatever bytes follow it.
        QVERIFY(!byBytes(QByteArray("\0GRID\0\0\0", 8)));

        // The new library has no GRID, so a result kept from the old one would show. Its names
        // test the edges: one fills all eight bytes, the other has a letter that takes one byte in
        // Latin-1 but two in the UTF-8 of the JSON.
        QVERIFY(loadJson(cardsJson("{\"name\": \"ABCDEFGH\", \"fields\": [{\"index\": 2}]},"
                                   "{\"name\": \"\u00c4X\", \"fields\": [{\"index\": 2}]}")));
        QVERIFY(!byBytes(stored("GRID")));
        QCOMPARE(byBytes(stored("ABCDEFGH")), CardLibrary::cardDefinition(QString("ABCDEFGH")));
        QVERIFY(byBytes(stored("ABCDEFGH")));
        QCOMPARE(byBytes(stored(QString::fromUtf8("\u00c4X"))),
                 CardLibrary::cardDefinition(QString::fromUtf8("\u00c4X")));
        QVERIFY(byBytes(stored(QString::fromUtf8("\u00c4X"))));
    }

    void shippedLibrary()
    {
        const QString libraries = QCoreApplication::applicationDirPath() + "/libraries";
        QVERIFY2(QFile::exists(libraries + "/NX_Nastran_10.cvl"), "the build packs the shipped library");
        setLibrary("./libraries", "NX Nastran 10");
        CardLibrary::rescanFolder();
        QVERIFY(CardLibrary::libraryNames().contains("NX Nastran 10"));
        QVERIFY(CardLibrary::load());
        // Besides checking the common cards, this guards the lookups below, which use their
        // results without a null check.
        for (const char *name : {"GRID", "CORD2R", "CQUAD4", "CTRIA3", "CBAR", "PSHELL", "PBAR", "MAT1", "SPC1",
                                 "FORCE", "PARAM", "INCLUDE", "ENDDATA"})
            QVERIFY2(CardLibrary::hasCardDefinition(name), name);
        const CardDefinition *grid = CardLibrary::cardDefinition("GRID");
        QCOMPARE(grid->primaryKeyIndex, qint16(2));
        QCOMPARE(grid->fields.value(2).valueType, quint8(FieldDefinition::Int));
        QCOMPARE(CardDefinition::familyName(grid->family), QString("Node"));
        const CardDefinition *quad = CardLibrary::cardDefinition("CQUAD4");
        QCOMPARE(quad->primaryKeyIndex, qint16(2));
        QCOMPARE(quad->fields.value(3).keyKind, quint8(FieldDefinition::ForeignKey));
        // 1 << 5 is the bit of family number 6, "Property", so field 3 of an element points to a
        // property card.
        QCOMPARE(quad->fields.value(3).foreignFamily, quint8(1 << 5));
        QCOMPARE(CardDefinition::familyName(quad->family), QString("Element"));
    }
};

// Creates a QCoreApplication, which applicationDirPath() needs, but no GUI, so the test runs
// without a display. The moc output is included afterwards because the Q_OBJECT class is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCardLibrary)
#include "tst_cardlibrary.moc"
