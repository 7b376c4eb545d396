#include "parse/parsetable.h"

#include "core/dfile.h"
#include "core/dscriptengine.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

namespace {

const qint64 progressIntervalMs = 100;

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Whether the suffix is a case-insensitive beginning of the word.
bool abbreviates(const QString &suffix, const QString &word)
{
    return suffix.size() <= word.size() && word.leftRef(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0;
}

bool isPlainIdentifier(const QString &identifier)
{
    if (identifier.isEmpty() || (identifier.at(0) >= QLatin1Char('0') && identifier.at(0) <= QLatin1Char('9')))
        return false;
    for (const QChar c : identifier) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

QString quoted(const QString &identifier, QChar open, QChar close)
{
    QString inner = identifier;
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

// The named groups' captures of a match, after the earlier levels' values.
ParseTable::Values rowValues(const ParseTable::Values &prefix, const ParsePattern &pattern,
                             const QRegularExpressionMatch &match)
{
    ParseTable::Values values = prefix;
    values.reserve(prefix.size() + pattern.namedGroups.size());
    for (const int group : pattern.namedGroups)
        values.append(match.capturedRef(group));
    return values;
}

// The part of the range the pattern's first unnamed group captured; empty when it took no part.
QStringRef innerRange(const QStringRef &range, const ParsePattern &pattern, const QRegularExpressionMatch &match)
{
    const int group = pattern.unnamedGroups.first();
    const int start = match.capturedStart(group);
    if (start < 0)
        return range.left(0);
    return range.mid(start, match.capturedLength(group));
}

// The column types of a chain, level after level, as a row's values follow them.
QList<ParseColumnType> chainTypes(const ParseTable::Chain &chain)
{
    QList<ParseColumnType> types;
    for (const ParsePattern &pattern : chain)
        types += pattern.columnTypes;
    return types;
}

// A value bound as its column's type: in integer and real columns a blank capture is NULL, an
// integer an integer and a real (Nastran forms too) a double; any other text stays text.
QVariant boundValue(const QStringRef &value, ParseColumnType type)
{
    if (value.isNull())
        return QVariant(QVariant::String);
    if (type != IntegerColumn && type != RealColumn)
        return value.toString();
    const QStringRef trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QVariant(type == IntegerColumn ? QVariant::LongLong : QVariant::Double);
    bool ok = false;
    const qlonglong integer = trimmed.toLongLong(&ok);
    if (ok)
        return integer;
    const double real = DScriptEngine::toReal(QStringView(trimmed), 0, &ok);
    if (ok)
        return real;
    return value.toString();
}

bool descends(const ParseTable::Chain &chain, int level)
{
    return !chain.at(level).unnamedGroups.isEmpty() && level < chain.size() - 1;
}

} // namespace

ParseColumnType ParseTable::columnType(const QString &groupName, QString *columnName)
{
    const int p = groupName.indexOf(QLatin1String("__"));
    if (p <= 0) {
        *columnName = groupName;
        return UntypedColumn;
    }
    *columnName = groupName.left(p);
    const QString suffix = groupName.mid(p + 2);
    if (abbreviates(suffix, QStringLiteral("integer")))
        return IntegerColumn;
    if (abbreviates(suffix, QStringLiteral("real")))
        return RealColumn;
    if (abbreviates(suffix, QStringLiteral("character")))
        return CharacterColumn;
    return UntypedColumn;
}

void ParseTable::readPatternFields(const QList<QRegularExpression> &expressions)
{
    Chain chain;
    for (const QRegularExpression &expression : expressions) {
        ParsePattern pattern;
        pattern.expression = expression;
        pattern.expression.optimize();
        const QStringList groupNames = expression.namedCaptureGroups();
        for (int group = 1; group < groupNames.size(); ++group) {
            const QString &groupName = groupNames.at(group);
            if (groupName.isEmpty()) {
                pattern.unnamedGroups.append(group);
                continue;
            }
            pattern.namedGroups.append(group);
            QString columnName;
            pattern.columnTypes.append(columnType(groupName, &columnName));
            pattern.columnNames.append(columnName);
        }
        chain.append(pattern);
    }
    chains.append(chain);
}

QStringList ParseTable::columnNames() const
{
    QStringList names;
    if (chains.isEmpty())
        return names;
    for (const ParsePattern &pattern : chains.first())
        names += pattern.columnNames;
    return names;
}

QStringList ParseTable::escapedColumnNames() const
{
    QStringList names = columnNames();
    for (QString &name : names)
        name = escapeSqlIdentifier(*this, name);
    return names;
}

QStringList ParseTable::columnDefinitions(const QString &integerType, const QString &realType,
                                          const QString &otherType) const
{
    QStringList definitions;
    if (chains.isEmpty())
        return definitions;
    for (const ParsePattern &pattern : chains.first()) {
        for (int i = 0; i < pattern.columnNames.size(); ++i) {
            const ParseColumnType type = pattern.columnTypes.at(i);
            const QString &word = type == IntegerColumn ? integerType : type == RealColumn ? realType : otherType;
            definitions.append(escapeSqlIdentifier(*this, pattern.columnNames.at(i)) + QLatin1Char(' ') + word);
        }
    }
    return definitions;
}

bool ParseTable::shouldStop()
{
    if (stopped)
        return true;
    if (!progress)
        return false;
    const qint64 now = monotonicMs();
    if (now - lastProgress < progressIntervalMs)
        return false;
    lastProgress = now;
    stopped = progress();
    return stopped;
}

void ParseTable::startCall()
{
    errorString.clear();
    stopped = false;
    lastProgress = monotonicMs();
}

int ParseTable::matchRows(const QStringRef &range, const Chain &chain, int level, const Values &prefix,
                          const RowSink &sink)
{
    const ParsePattern &pattern = chain.at(level);
    const bool inner = descends(chain, level);
    int rows = 0;
    QRegularExpressionMatchIterator it = pattern.expression.globalMatch(range);
    while (it.hasNext() && !shouldStop()) {
        const QRegularExpressionMatch match = it.next();
        const Values values = rowValues(prefix, pattern, match);
        if (inner) {
            const int innerRows = matchRows(innerRange(range, pattern, match), chain, level + 1, values, sink);
            if (innerRows < 0)
                return -1;
            rows += innerRows;
            continue;
        }
        if (!sink(values))
            return -1;
        ++rows;
    }
    return rows;
}

int ParseTable::matchToStream(QTextStream &stream, const QStringRef &range, const Chain &chain, int level,
                              const Values &prefix)
{
    return matchRows(range, chain, level, prefix, [this, &stream](const Values &values) {
        for (int i = 0; i < values.size(); ++i) {
            if (i > 0)
                stream << delimiter;
            stream << values.at(i);
        }
        stream << lineEnd;
        return true;
    });
}

int ParseTable::matchToQuery(QSqlQuery &query, const QStringRef &range, const Chain &chain, int level,
                             const Values &prefix)
{
    const QList<ParseColumnType> types = chainTypes(chain);
    return matchRows(range, chain, level, prefix, [this, &query, &types](const Values &values) {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, boundValue(values.at(i), types.value(i)));
        if (query.exec())
            return true;
        errorString = query.lastError().text();
        return false;
    });
}

int ParseTable::parseToStream(const QString &text, QTextStream &stream)
{
    startCall();
    if (includeHeader)
        stream << columnNames().join(delimiter) << lineEnd;
    const QStringRef whole(&text);
    int total = 0;
    for (const Chain &chain : qAsConst(chains)) {
        if (!chain.isEmpty() && !stopped)
            total += matchToStream(stream, whole, chain, 0, Values());
        stream.flush();
        if (stream.status() != QTextStream::Ok) {
            errorString = stream.status() == QTextStream::WriteFailed ? QStringLiteral("Error writing to stream.")
                                                                      : QStringLiteral("Unkown stream error.");
            return -1;
        }
    }
    return total;
}

int ParseTable::parseToFile(const QString &text, QIODevice *device)
{
    QTextStream stream(device);
    DFile::setupWriteStream(stream, nullptr);
    // Qt translates line ends only on Windows: write CR LF ourselves wherever it is asked for.
    const bool crlf = device->isTextModeEnabled();
    device->setTextModeEnabled(false);
    lineEnd = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const int rows = parseToStream(text, stream);
    lineEnd = QStringLiteral("\n");
    device->setTextModeEnabled(crlf);
    return rows;
}

int ParseTable::parseToDocument(const QString &text, QString *buffer)
{
    QTextStream stream(buffer, QIODevice::ReadWrite);
    stream.seek(buffer->size());
    return parseToStream(text, stream);
}

int ParseTable::parseToDatabase(const QString &text, QSqlQuery *query)
{
    startCall();
    const QStringRef whole(&text);
    int total = 0;
    for (const Chain &chain : qAsConst(chains)) {
        if (chain.isEmpty() || stopped)
            continue;
        const int rows = matchToQuery(*query, whole, chain, 0, Values());
        if (rows < 0)
            return -1;
        total += rows;
    }
    return total;
}

QString escapeSqlIdentifier(const ParseTable &table, const QString &identifier, QSqlDriver::IdentifierType type)
{
    // The driver's quotes always fit the database: single quotes, brackets and back quotes may not.
    const bool quotedForm = table.escapeMode >= 1 && table.escapeMode <= 4;
    if (table.driver && (quotedForm || !isPlainIdentifier(identifier)))
        return table.driver->escapeIdentifier(identifier, type);
    switch (table.escapeMode) {
    case 1:
        return quoted(identifier, QLatin1Char('"'), QLatin1Char('"'));
    case 2:
        return quoted(identifier, QLatin1Char('`'), QLatin1Char('`'));
    case 3:
        return quoted(identifier, QLatin1Char('['), QLatin1Char(']'));
    case 4:
        return quoted(identifier, QLatin1Char('\''), QLatin1Char('\''));
    default:
        return isPlainIdentifier(identifier) ? identifier : quoted(identifier, QLatin1Char('"'), QLatin1Char('"'));
    }
}
