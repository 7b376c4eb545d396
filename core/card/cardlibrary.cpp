/*
 * Loads a card library, a packed JSON catalog, from the library folder and answers look-ups of
 * card and field definitions. CardLibrary::load picks the file that the settings name, readLibrary
 * turns it into a Library through the two fromJson methods, and the Registry publishes the result
 * through an atomic pointer. Look-ups read that pointer without a lock; a mutex guards the error
 * text and the file list. A thread can pin one library with CardLibrary::Scope, so its definition
 * look-ups keep to it while another is loaded. Wrong entries in a catalog read as defaults, some
 * with a warning, and the load goes on.
 */
#include "core/card/cardlibrary.h"

#include "core/card/cvlfile.h"
#include "core/settings/settingstable.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QtDebug>

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// JSON reading rules: a wrong type reads as the key's default.
int readInt(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // A fraction or a number outside int's range takes the fallback too, since the cast would cut
    // the one and is undefined for the other: 2.0 gives 2, 2.5 the fallback.
    if (number != std::floor(number) || number < -2147483648.0 || number > 2147483647.0)
        return fallback;
    return int(number);
}

bool readBool(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

QByteArray readLatin1(const QJsonValue &value)
{
    return value.isString() ? value.toString().toLatin1() : QByteArray();
}

QByteArray readUtf8(const QJsonValue &value)
{
    return value.isString() ? value.toString().toUtf8() : QByteArray();
}

QList<QByteArray> readList(const QJsonValue &value)
{
    QList<QByteArray> list;
    if (!value.isArray())
        return list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    // An element that is no string becomes an empty entry, so the list keeps the array's length
    // and positions.
    for (const QJsonValue &element : array)
        list.append(readLatin1(element));
    return list;
}

float readLimit(const QJsonValue &value)
{
    // NaN marks a limit that the catalog leaves out, because 0 is a limit like another; checkLimit
    // and copyFrom test for it.
    return value.isDouble() ? float(value.toDouble()) : std::numeric_limits<float>::quiet_NaN();
}

void catalogWarning(const QByteArray &cardName, const QString &what)
{
    qWarning().noquote() << QStringLiteral("card catalog error: ") + QString::fromLatin1(cardName)
            + QStringLiteral(", ") + what;
}

// A limit test whose values the library left out counts as no limit.
void checkLimit(FieldDefinition &field, const QByteArray &cardName)
{
    // Types 1 to 6 compare with one value, 7 to 10 with two (see the patterns in limitText). Type
    // 8 with limitValue 0 but no limitValue2 is warned about and becomes type 0.
    const bool needsFirst = field.limitType >= 1 && field.limitType <= 10;
    const bool needsSecond = field.limitType >= 7 && field.limitType <= 10;
    if ((needsFirst && std::isnan(field.limitValue)) || (needsSecond && std::isnan(field.limitValue2))) {
        catalogWarning(
            cardName,
            QStringLiteral("field %1 has limitType %2 without its limit value").arg(field.index).arg(field.limitType));
        field.limitType = 0;
    }
}

// Resolves "refIndex" against the given fields and enters the field.
FieldDefinition inherit(const FieldDefinition &read, const QMap<int, FieldDefinition> &earlier,
                        const QByteArray &cardName)
{
    if (read.refIndex <= 0)
        return read;
    // A card's fields are entered after they are resolved, so a reference reaches fields that
    // stand earlier in the array and are themselves complete: 3 may refer to 2, and 2 to 1.
    // Alternate fields are resolved against the card's finished fields, not against each other.
    const auto referenced = earlier.constFind(read.refIndex);
    if (referenced == earlier.constEnd()) {
        catalogWarning(
            cardName, QStringLiteral("field %1 refIndex %2 names no earlier field").arg(read.index).arg(read.refIndex));
        return read;
    }
    FieldDefinition field = *referenced;
    field.copyFrom(read);
    return field;
}

// The 8 bytes of a stored card name as one key.
quint64 nameKey(const char *name)
{
    // Needs 8 readable bytes at name, of any alignment. The key depends on the machine's byte
    // order, which does not matter while keys are made and compared within one process.
    quint64 key;
    std::memcpy(&key, name, sizeof key);
    return key;
}

struct Library
{
    QHash<QString, CardDefinition> definitions;
    // The definitions by their names as cards store them: Latin-1, NUL-filled to 8 bytes.
    QHash<quint64, const CardDefinition *> byStoredName;
    QString description;
    int revision = 0;

    // Must run once definitions is complete, and definitions must not change afterwards: the index
    // points at the values inside that hash.
    void indexStoredNames()
    {
        byStoredName.reserve(definitions.size());
        for (auto definition = definitions.constBegin(); definition != definitions.constEnd(); ++definition) {
            const QString &name = definition.key();
            // A name that does not fit the 8 bytes, or that holds a NUL or a character beyond
            // Latin-1, is left out here and is found by the QString look-up alone.
            if (name.isEmpty() || name.size() > 8)
                continue;
            char stored[8] = {};
            bool latin1 = true;
            for (int i = 0; i < name.size() && latin1; ++i) {
                const ushort c = name.at(i).unicode();
                latin1 = c != 0 && c <= 0xFF;
                stored[i] = char(c);
            }
            if (latin1)
                byStoredName.insert(nameKey(stored), &definition.value());
        }
    }
};

// The library that a build on this thread resolves against, when one is set (CardLibrary::Scope).
thread_local const void *scopedLibrary = nullptr;

class Registry
{
public:
    Registry()
    {
        // The empty library comes first, so current is never null, and a look-up before a load or
        // after a failed one simply finds no card.
        libraries.emplace_back(new Library);
        current.storeRelease(libraries.back().get());
        scanFolder();
    }

    // Loaded libraries are kept until exit: cards parsed earlier point into them.
    const Library *library() const { return current.loadAcquire(); }
    void publish(std::unique_ptr<Library> library)
    {
        QMutexLocker locker(&mutex);
        // Growing the vector moves its pointers, not the libraries, so pointers into older ones
        // hold. The release store comes last, so a thread that acquires the pointer sees a
        // complete library.
        libraries.push_back(std::move(library));
        current.storeRelease(libraries.back().get());
    }
    void drop() { current.storeRelease(libraries.front().get()); }

    void setError(const QString &error)
    {
        QMutexLocker locker(&mutex);
        loadError = error;
    }
    QString error() const
    {
        QMutexLocker locker(&mutex);
        return loadError;
    }

    void scanFolder()
    {
        QMap<QString, QString> files;
        const QString folder
            = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(SettingsTable::libraryPath());
        const QDir dir(folder);
        if (QFileInfo(folder).isDir()) {
            const QFileInfoList entries
                = dir.entryInfoList({QStringLiteral("*.cvl")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            // Two files that give the same library name, such as "a_b.cvl" and "a b.cvl", share
            // one entry, and the later in name order keeps it. A folder that does not exist leaves
            // the list empty.
            for (const QFileInfo &entry : entries)
                files.insert(CardLibrary::libraryNameOf(entry.fileName()), entry.absoluteFilePath());
        }
        // The disk is read before the lock is taken, so files() waits for the assignment at most.
        QMutexLocker locker(&mutex);
        libraryFiles = files;
    }

    QMap<QString, QString> files() const
    {
        QMutexLocker locker(&mutex);
        return libraryFiles;
    }

private:
    mutable QMutex mutex;
    QMap<QString, QString> libraryFiles;
    QString loadError;
    std::vector<std::unique_ptr<Library>> libraries; // the first one is the empty library
    QAtomicPointer<Library> current;
};

Registry &registry()
{
    // Built on the first call, which also scans the folder, so that call must come after the
    // QCoreApplication exists: applicationDirPath needs it.
    static Registry instance;
    return instance;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("CardLibrary", text);
}

// The library of a file, or null with the reason in error.
std::unique_ptr<Library> readLibrary(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = translated("the file cannot be read (%1)").arg(file.errorString());
        return nullptr;
    }
    const QByteArray data = CvlFile::unpack(file.readAll(), error);
    file.close();
    if (data.isEmpty())
        return nullptr;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isNull()) {
        *error = translated("its text is not valid JSON (%1 at character %2)")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return nullptr;
    }
    const QJsonObject top = document.object();
    // object() is also empty for a document that holds an array, so isObject tells the two cases
    // apart for the message.
    if (top.isEmpty()) {
        *error = document.isObject() ? translated("it holds nothing") : translated("its text is not a JSON object");
        return nullptr;
    }
    const QJsonValue versionValue = top.value("version");
    // Two reads with different defaults show whether the value is a whole number: 1 gives 1 and 1,
    // while 1.5, a text or a missing key gives 0 and 1. The default 99 below then has such a
    // version refused, with a message of its own.
    const bool wholeVersion = readInt(versionValue, 0) == readInt(versionValue, 1);
    const int version = readInt(versionValue, 99);
    if (version >= 2) {
        *error = wholeVersion ? translated("its format version %1 is newer than this program reads").arg(version)
                              : translated("it states no whole format version");
        return nullptr;
    }
    std::unique_ptr<Library> library(new Library);
    library->description = top.value("description").toString();
    library->revision = readInt(top.value("revision"), 0);
    const QJsonArray bulk = top.value("bulk").toArray();
    for (const QJsonValue &element : bulk) {
        CardDefinition card = CardDefinition::fromJson(element.toObject());
        // Taken before the move, which may empty the card's name. A later card of the same name
        // replaces the earlier one.
        const QString name = QString::fromLatin1(card.name);
        library->definitions.insert(name, std::move(card));
    }
    library->indexStoredNames();
    // A library without cards is still returned, with the reason set: load publishes it and
    // returns true, while isLoaded stays false.
    if (library->definitions.isEmpty())
        *error = translated("it holds no cards");
    return library;
}

} // namespace

// FieldDefinition

FieldDefinition FieldDefinition::fromJson(const QJsonObject &object, const QByteArray &cardName)
{
    FieldDefinition field;
    field.index = qint16(readInt(object.value("index"), 0));
    field.name = readLatin1(object.value("name"));
    field.refIndex = qint16(readInt(object.value("refIndex"), 0));
    field.refName = readLatin1(object.value("refName"));
    field.description = readUtf8(object.value("description"));
    field.valueType = quint8(readInt(object.value("valueType"), 0));
    field.charList = readList(object.value("charList"));
    field.limitType = quint8(readInt(object.value("limitType"), 0));
    field.limitValue = readLimit(object.value("limitValue"));
    field.limitValue2 = readLimit(object.value("limitValue2"));
    field.defaultValue = readUtf8(object.value("default"));
    field.isIgnored = readBool(object.value("isIgnored"));
    field.isRequired = readBool(object.value("isRequired"));
    field.isRepeated = readBool(object.value("isRepeated"));
    field.isNestedRepeat = readInt(object.value("repeatLevel"), 0) > 1;
    // An entry that sets several of these flags keeps one kind: foreign wins over secondary, and
    // secondary over primary.
    if (readBool(object.value("isForeignKey")))
        field.keyKind = ForeignKey;
    else if (readBool(object.value("isSecondaryKey")))
        field.keyKind = SecondaryKey;
    else if (readBool(object.value("isPrimaryKey")))
        field.keyKind = PrimaryKey;
    // 0 is also what a missing key reads as; it means no family and is not passed on, since
    // familyCode would warn about it.
    const int foreignFamily = readInt(object.value("foreignFamily"), 0);
    if (foreignFamily != 0)
        field.foreignFamily = CardDefinition::familyCode(foreignFamily, cardName);
    field.foreignCards = readList(object.value("foreignCards"));
    field.hasAlternate = readBool(object.value("hasAlternate"));
    field.altValueType = quint8(readInt(object.value("altValueType"), 0));
    field.altCharList = readList(object.value("altCharList"));
    field.textThrough = qint16(readInt(object.value("textThrough"), 0));
    return field;
}

// Lays the given field over this one, which inherit has filled from the referenced field. The
// index is taken in any case, so the result is entered under its own number.
void FieldDefinition::copyFrom(const FieldDefinition &field)
{
    index = field.index;
    // What the other field sets replaces this one's: a text or list that is not empty, a number
    // that is not 0, a limit that is a number.
    const auto take = [](auto &mine, const auto &theirs) {
        using Value = std::decay_t<decltype(theirs)>;
        bool given;
        if constexpr (std::is_floating_point_v<Value>)
            given = !std::isnan(theirs);
        else if constexpr (std::is_arithmetic_v<Value>)
            given = theirs != 0;
        else
            given = !theirs.isEmpty();
        if (given)
            mine = theirs;
    };
    take(name, field.name);
    take(refName, field.refName);
    take(description, field.description);
    take(defaultValue, field.defaultValue);
    take(charList, field.charList);
    take(altCharList, field.altCharList);
    take(foreignCards, field.foreignCards);
    take(refIndex, field.refIndex);
    take(valueType, field.valueType);
    take(limitType, field.limitType);
    take(altValueType, field.altValueType);
    take(foreignFamily, field.foreignFamily);
    take(keyKind, field.keyKind);
    take(textThrough, field.textThrough);
    take(limitValue, field.limitValue);
    take(limitValue2, field.limitValue2);
    // A stated false and a missing key read alike, so false cannot switch off an inherited flag.
    // XOR lets a stated true do it: a field that inherits isRequired and states it again is not
    // required, and one that leaves it out stays required.
    isIgnored ^= field.isIgnored;
    isRequired ^= field.isRequired;
    isRepeated ^= field.isRepeated;
    isNestedRepeat ^= field.isNestedRepeat;
    hasAlternate ^= field.hasAlternate;
}

QString FieldDefinition::typeName(int valueType)
{
    // By ValueType's numbers; any other is none.
    static const char *const names[] = {"NoValueType", "Int", "Real", "Char", "IntDof"};
    // The names must keep the order of ValueType: 2 gives "Real". The range is tested first
    // because the number comes from the catalog and may lie past the array.
    return QLatin1String(valueType > NoValueType && valueType <= IntDof ? names[valueType] : names[NoValueType]);
}

QString FieldDefinition::valueTypeName(bool alternate) const
{
    return typeName(alternate ? altValueType : valueType);
}

QString FieldDefinition::typeText() const
{
    if (hasAlternate)
        return QStringLiteral("%1 or %2").arg(typeName(valueType), typeName(altValueType));
    return typeName(valueType);
}

QString FieldDefinition::charListText(bool alternate) const
{
    return QString::fromLatin1((alternate ? altCharList : charList).join(','));
}

QString FieldDefinition::limitValueText(bool second) const
{
    // Six significant digits hide what widening the float brings in: 0.1 shows as 0.1, not as
    // 0.100000001. An Int's limit is cut toward zero, so 2.7 shows as 2.
    double value = second ? limitValue2 : limitValue;
    if (valueType == Int)
        value = std::trunc(value);
    return QString::number(value, 'g', 6);
}

QString FieldDefinition::limitText() const
{
    // A field with both a charList and a limit shows the list.
    if (!charList.isEmpty())
        return QStringLiteral("%1 (%2)").arg(valueTypeName(), charListText());
    // Indexed by limitType, so the order gives the numbers their meaning. In 7 to 10 the type
    // stands between the two limits: type 8 on a Real with 0 and 1 gives "0 ≤ Real < 1".
    static const char *const patterns[] = {nullptr,
                                           "%1 = %2",
                                           "%1 \u2260 %2",
                                           "%1 > %2",
                                           "%1 < %2",
                                           "%1 \u2265 %2",
                                           "%1 \u2264 %2",
                                           "%1 < %2 < %3",
                                           "%1 \u2264 %2 < %3",
                                           "%1 < %2 \u2264 %3",
                                           "%1 \u2264 %2 \u2264 %3"};
    if (limitType == 0)
        return valueTypeName();
    // checkLimit lets numbers above 10 through, so they must be stopped before the array is read.
    if (limitType > 10)
        return QString();
    const QString pattern = QString::fromUtf8(patterns[limitType]);
    if (limitType <= 6)
        return pattern.arg(valueTypeName(), limitValueText());
    return pattern.arg(limitValueText(), valueTypeName(), limitValueText(true));
}

QString FieldDefinition::alternateText() const
{
    if (altCharList.isEmpty())
        return valueTypeName(true);
    return QStringLiteral("%1 (%2)").arg(valueTypeName(true), charListText(true));
}

// CardDefinition

CardDefinition CardDefinition::fromJson(const QJsonObject &object)
{
    CardDefinition card;
    card.name = readLatin1(object.value("name"));
    card.description = readUtf8(object.value("description"));
    const int familyNumber = readInt(object.value("family"), 0);
    if (familyNumber != 0)
        card.family = familyCode(familyNumber, card.name);
    card.cards = readList(object.value("cards"));
    card.smallFieldOnly = readBool(object.value("smallFieldOnly"));

    const QJsonArray fields = object.value("fields").toArray();
    for (const QJsonValue &element : fields) {
        FieldDefinition field
            = inherit(FieldDefinition::fromJson(element.toObject(), card.name), card.fields, card.name);
        // Comes after inherit, since the limit's type or values may be those of the referenced
        // field.
        checkLimit(field, card.name);
        // The first primary or secondary key gives its index; a second one, or a first one that is
        // repeated, sets hasMultipleKeys and ends the search. With a primary key in field 1 and a
        // secondary key in field 3, primaryKeyIndex is 1, secondaryKeyIndex stays unset and
        // hasMultipleKeys is true.
        if (!card.hasMultipleKeys
            && (field.keyKind == FieldDefinition::PrimaryKey || field.keyKind == FieldDefinition::SecondaryKey)) {
            if (card.primaryKeyIndex || card.secondaryKeyIndex) {
                card.hasMultipleKeys = true;
            } else {
                (field.keyKind == FieldDefinition::PrimaryKey ? card.primaryKeyIndex : card.secondaryKeyIndex)
                    = field.index;
                card.hasMultipleKeys = field.isRepeated;
            }
        }
        if (field.keyKind == FieldDefinition::ForeignKey)
            card.hasForeignKey = true;
        if (field.name == "[blank]")
            field.mustBeBlank = true;
        // A textThrough past the field's own index, such as 9 for field 2, marks a text that runs
        // over several fields. The card conversion then keeps such a card as written
        // (keptAsWritten).
        if (field.textThrough > field.index)
            card.hasTextOverFields = true;
        card.fields.insert(field.index, field);
    }

    // Alternate fields can inherit from the main ones but do not touch the key indexes or the
    // card's flags set above.
    const QJsonArray altFields = object.value("altFields").toArray();
    for (const QJsonValue &element : altFields) {
        FieldDefinition field
            = inherit(FieldDefinition::fromJson(element.toObject(), card.name), card.fields, card.name);
        checkLimit(field, card.name);
        card.altFields.insert(field.index, field);
    }
    return card;
}

QStringList CardDefinition::familyNames()
{
    // A name's place is its family number less 1 and also its bit in a family code, so the order
    // must stay in step with familyCode.
    return {QStringLiteral("Singleton"), QStringLiteral("Coord"),    QStringLiteral("Node"), QStringLiteral("Element"),
            QStringLiteral("Material"),  QStringLiteral("Property"), QStringLiteral("Load"), QStringLiteral("Other")};
}

QString CardDefinition::familyName(quint8 familyCode)
{
    if (familyCode == 0)
        return QStringLiteral("<undefined>");
    // The code is not 0 here, so the loop meets a set bit. The highest one names the family: 4 is
    // bit 2, "Node".
    int bit = 7;
    while (!(familyCode & (1 << bit)))
        --bit;
    return familyNames().at(bit);
}

quint8 CardDefinition::familyCode(int familyNumber, const QByteArray &cardName)
{
    // Family 3 becomes 1 << 2, which is 4; family 8 becomes 128, the highest bit a quint8 holds.
    if (familyNumber >= 1 && familyNumber <= 8)
        return quint8(1u << (familyNumber - 1));
    catalogWarning(cardName, QStringLiteral("family %1 is not a family number from 1 to 8").arg(familyNumber));
    return 0;
}

// CardLibrary

bool CardLibrary::load()
{
    Registry &instance = registry();
    // Dropped before anything can fail, so a failed load leaves the empty library and not the
    // previous one. Until publish, look-ups outside a Scope find no card.
    instance.drop();
    const QString name = SettingsTable::nastranVersion();
    const QMap<QString, QString> files = instance.files();
    const auto file = files.constFind(name);
    if (file == files.constEnd()) {
        const QString folder
            = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(SettingsTable::libraryPath());
        instance.setError(name.isEmpty() ? translated("No card library is chosen in the options.")
                                         : translated("The card library '%1' is not in the library folder '%2'.")
                                               .arg(name, QDir::toNativeSeparators(QDir::cleanPath(folder))));
        return false;
    }
    QString reason;
    std::unique_ptr<Library> library = readLibrary(file.value(), &reason);
    // An empty reason clears the message of an earlier load, so this comes before the test for a
    // null library and runs on success too.
    instance.setError(reason.isEmpty()
                          ? QString()
                          : translated("The card library '%1' could not be loaded because %3; its file is '%2'.")
                                .arg(name, QDir::toNativeSeparators(file.value()), reason));
    if (!library)
        return false;
    instance.publish(std::move(library));
    return true;
}

bool CardLibrary::isLoaded()
{
    return !registry().library()->definitions.isEmpty();
}

namespace {

const Library *activeLibrary()
{
    // The cast holds for handles that come from current(), which are Library pointers.
    return scopedLibrary ? static_cast<const Library *>(scopedLibrary) : registry().library();
}

} // namespace

CardLibrary::Handle CardLibrary::current()
{
    // Gives the published library even inside a Scope. CardConversion::run takes it once and opens
    // a Scope with it in each pool job, so all chunks of a run look up definitions in one library
    // even if load runs meanwhile.
    return registry().library();
}

// Remembers what was set before, so scopes can nest. A Scope must end on the thread that opened
// it, as scopedLibrary is per thread, and an inner one before its outer one.
CardLibrary::Scope::Scope(Handle library) : previous(scopedLibrary)
{
    scopedLibrary = library;
}

CardLibrary::Scope::~Scope()
{
    scopedLibrary = previous;
}

const CardDefinition *CardLibrary::cardDefinition(const char (&storedName)[8])
{
    // The name ends at its first NUL, as DCard::name reads it.
    char name[8] = {};
    // The rest of name stays 0, as in indexStoredNames, so whatever follows the NUL in storedName
    // cannot change the key.
    for (int i = 0; i < 8 && storedName[i]; ++i)
        name[i] = storedName[i];
    const QHash<quint64, const CardDefinition *> &table = activeLibrary()->byStoredName;
    return table.value(nameKey(name), nullptr);
}

const CardDefinition *CardLibrary::cardDefinition(const QString &name)
{
    const QHash<QString, CardDefinition> &definitions = activeLibrary()->definitions;
    const auto found = definitions.constFind(name);
    // The pointer holds until exit, since a published library is neither changed nor freed before
    // then.
    return found == definitions.constEnd() ? nullptr : &found.value();
}

bool CardLibrary::hasCardDefinition(const QString &name)
{
    return activeLibrary()->definitions.contains(name);
}

QHash<QString, CardDefinition> CardLibrary::cardDefinitions()
{
    // Reads the published library whatever Scope is open, as do cardNames, description, revision
    // and isLoaded. The returned hash shares its data with the library until the caller changes
    // it, which copies it first.
    return registry().library()->definitions;
}

QStringList CardLibrary::cardNames()
{
    QStringList names = registry().library()->definitions.keys();
    names.sort(Qt::CaseSensitive);
    return names;
}

QStringList CardLibrary::libraryNames()
{
    return registry().files().keys();
}

void CardLibrary::rescanFolder()
{
    // Renews the list of files alone; the published library stays in use until the next load.
    registry().scanFolder();
}

QString CardLibrary::description()
{
    return registry().library()->description;
}

int CardLibrary::revision()
{
    return registry().library()->revision;
}

QString CardLibrary::errorString()
{
    return registry().error();
}

QString CardLibrary::libraryNameOf(const QString &fileName)
{
    // completeBaseName cuts at the last dot, so a number with a dot in it survives:
    // "solver_2.1.cvl" gives "solver 2.1". load looks up the name from the settings in this form,
    // with blanks for underscores.
    return QFileInfo(fileName).completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' '));
}
