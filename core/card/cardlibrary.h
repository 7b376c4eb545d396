#ifndef CARDLIBRARY_H
#define CARDLIBRARY_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <limits>

class QJsonObject;

// One field of a card definition. Read-only once the library is loaded.
class FieldDefinition
{
public:
    enum ValueType : quint8 { NoValueType = 0, Int = 1, Real = 2, Char = 3, IntDof = 4 };
    enum KeyKind : quint8 { NoKey = 0, PrimaryKey = 1, SecondaryKey = 2, ForeignKey = 4 };

    qint16 index = 0;
    QByteArray name;
    qint16 refIndex = 0;
    QByteArray refName;
    QByteArray description;
    quint8 valueType = NoValueType;
    QList<QByteArray> charList;
    quint8 limitType = 0;
    float limitValue = std::numeric_limits<float>::quiet_NaN();
    float limitValue2 = std::numeric_limits<float>::quiet_NaN();
    QByteArray defaultValue;
    bool isIgnored = false;
    bool isRequired = false;
    bool isRepeated = false;
    bool isNestedRepeat = false;
    quint8 keyKind = NoKey;
    quint8 foreignFamily = 0;
    QList<QByteArray> foreignCards;
    bool hasAlternate = false;
    quint8 altValueType = NoValueType;
    QList<QByteArray> altCharList;
    bool mustBeBlank = false;
    // The field's text runs on over the fields up to this index ("textThrough"), as one text
    // (a label over fields 3 to 9); 0 when the field holds its own text only.
    qint16 textThrough = 0;

    // Reads a field object; "cardName" only names the card in load warnings.
    static FieldDefinition fromJson(const QJsonObject &object, const QByteArray &cardName = QByteArray());
    // Overlays the settings that "field" (as read) gives on this copy of a referenced field.
    void copyFrom(const FieldDefinition &field);

    // Fixed texts of the card help page and the card problem messages.
    static QString typeName(int valueType);
    QString valueTypeName(bool alternate = false) const;
    QString typeText() const;
    QString charListText(bool alternate = false) const;
    QString limitValueText(bool second = false) const;
    QString limitText() const;
    QString alternateText() const;
};

// One card of the loaded library. Read-only once the library is loaded.
class CardDefinition
{
public:
    QByteArray name;
    QByteArray description;
    // The names that share this card's ID space.
    QList<QByteArray> cards;
    // The fields by their numbers, and those of the alternate layout.
    QMap<int, FieldDefinition> fields;
    QMap<int, FieldDefinition> altFields;
    // The fields that hold the card's IDs (0: none).
    qint16 primaryKeyIndex = 0;
    qint16 secondaryKeyIndex = 0;
    quint8 family = 0;
    bool hasForeignKey = false;
    // The card may stand for more than one ID (a repeated or a second key field).
    bool hasMultipleKeys = false;
    // The solver reads the card in small field only ("smallFieldOnly"): conversions keep its text.
    bool smallFieldOnly = false;
    // A field of the main layout holds one text over several fields (its textThrough): conversions
    // keep the card's text, which another field width would cut.
    bool hasTextOverFields = false;

    static CardDefinition fromJson(const QJsonObject &object);

    // "Singleton", "Coord", ... "Other" for family numbers 1 to 8.
    static QStringList familyNames();
    // The name of a family code (its highest bit), "<undefined>" for 0.
    static QString familyName(quint8 familyCode);
    // The code of a family number 1 to 8; 0 (with a load warning) for anything else.
    static quint8 familyCode(int familyNumber, const QByteArray &cardName);
};

// The process-wide card-definition library. All operations are static and thread-safe for
// lookups; load() and rescanFolder() belong to the GUI thread. Definitions of a library stay
// valid until the program ends, also after another library was loaded.
class CardLibrary
{
public:
    // One loaded library, as a build takes it.
    using Handle = const void *;
    // Lookups of card definitions on the calling thread resolve against one library while an
    // object of this class lives, whatever is loaded meanwhile.
    class Scope
    {
    public:
        explicit Scope(Handle library);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Handle previous;
    };

    static bool load();
    static bool isLoaded();
    static Handle current();
    static const CardDefinition *cardDefinition(const QString &name);
    // The same lookup by a card's stored name: Latin-1, upper case, NUL-filled to 8 bytes.
    static const CardDefinition *cardDefinition(const char (&storedName)[8]);
    static bool hasCardDefinition(const QString &name);
    static QHash<QString, CardDefinition> cardDefinitions();
    static QStringList cardNames();
    static QStringList libraryNames();
    static void rescanFolder();
    static QString description();
    static int revision();
    // Why the last load() left no library loaded, as one sentence naming the library, its file
    // and the reason; empty after a load that succeeded and before the first load.
    static QString errorString();

    // The library name of a file name: without its last extension, "_" read as blank.
    static QString libraryNameOf(const QString &fileName);
};

#endif // CARDLIBRARY_H
