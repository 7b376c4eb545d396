#include "parse/parsetable.h"

#include "core/file/dfile.h"
#include "core/file/streampieces.h"
#include "core/regex/dregularexpression.h"
#include "core/regex/dscriptengine.h"
#include "core/regex/utf16validity.h"
#include "core/run/workpool.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QMutex>
#include <QQueue>
#include <QScopedPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>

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

// The quotes that the driver puts around a plain name; false when it puts none.
bool driverQuotes(const QSqlDriver &driver, QSqlDriver::IdentifierType type, QChar *open, QChar *close)
{
    const QString probe = driver.escapeIdentifier(QStringLiteral("x"), type);
    if (probe.size() != 3 || probe.at(1) != QLatin1Char('x'))
        return false;
    *open = probe.at(0);
    *close = probe.at(2);
    return !open->isLetterOrNumber() && !open->isSpace() && !close->isLetterOrNumber() && !close->isSpace();
}

// Puts the named groups' captures of a match in the range after the earlier levels' values, which
// the first prefixSize entries of values hold. The values refer to the text, not to the match, so
// they outlive it.
void setRowValues(ParseTable::Values &values, int prefixSize, const ParsePattern &pattern, const QStringRef &range,
                  const QRegularExpressionMatch &match)
{
    values.resize(prefixSize);
    for (const int group : pattern.namedGroups) {
        const int start = match.capturedStart(group);
        values.append(start < 0 ? QStringRef() : range.mid(start, match.capturedLength(group)));
    }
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

// Reads an optional sign and 1 to 18 decimal digits, which always fit a qlonglong; false for any
// other text.
bool readShortInteger(const QStringRef &text, qlonglong *value)
{
    const int size = text.size();
    int i = 0;
    bool negative = false;
    if (size > 0 && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (size - i < 1 || size - i > 18)
        return false;
    qlonglong result = 0;
    for (; i < size; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = negative ? -result : result;
    return true;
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
    qlonglong integer = 0;
    if (readShortInteger(trimmed, &integer))
        return integer;
    // A decimal point never reads as an integer: only other texts need the full conversion.
    bool ok = false;
    if (!trimmed.contains(QLatin1Char('.'))) {
        integer = trimmed.toLongLong(&ok);
        if (ok)
            return integer;
    }
    const double real = DScriptEngine::toReal(QStringView(trimmed), 0, &ok);
    if (ok)
        return real;
    return value.toString();
}

} // namespace

// The rows of a part of the text, in their order, as the output at hand keeps them: typed values
// for the database, delimited lines for the text outputs.
struct ParseRowPart
{
    int rows = 0;
    QVector<QVariant> values;
    // The end of each row in values.
    QVector<int> rowEnds;
    QString text;
    // The report of a pattern whose matching stopped at a limit: the rows end there.
    QString failure;
    // Where each row's last match begins, when the table tells its rows' positions.
    QVector<int> positions;

    void addTyped(const ParseTable::Values &row, const QList<ParseColumnType> &types)
    {
        for (int i = 0; i < row.size(); ++i)
            values.append(boundValue(row.at(i), types.value(i)));
        rowEnds.append(values.size());
        ++rows;
    }
    void addLine(const ParseTable::Values &row, QChar delimiter, const QString &lineEnd)
    {
        for (int i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += delimiter;
            text += row.at(i);
        }
        text += lineEnd;
        ++rows;
    }
};

namespace {

// A part of the rows: made already, or being made on the thread pool.
struct QueuedPart
{
    ParseRowPart part;
    QFuture<ParseRowPart> making;
    bool pending = false;
};

// The parts of the rows from the matching thread to the one that writes them, in their order. The
// producer waits while many parts are waiting already, until half of them have been taken: each
// side wakes the other only when it waits, not for every part.
class PartQueue
{
public:
    static const int batchRows = 64;

    // The producer runs on the consumer's thread, before it: it must not wait for room.
    void setUnbounded() { unbounded = true; }

    // Queues the part; false when the consumer has stopped.
    bool put(QueuedPart &entry)
    {
        QMutexLocker lock(&mutex);
        if (!cancelled && !unbounded && entries.size() >= maxEntries) {
            producerWaiting = true;
            while (!cancelled && entries.size() > maxEntries / 2)
                changed.wait(&mutex);
            producerWaiting = false;
        }
        if (cancelled)
            return false;
        if (entry.pending || entry.part.rows > 0 || !entry.part.failure.isEmpty()) {
            entries.enqueue(std::move(entry));
            entry = QueuedPart();
            if (consumerWaiting)
                changed.wakeAll();
        }
        return true;
    }

    // The next part, waiting at most the time; false when there is none yet or no more.
    bool take(QueuedPart *entry, int waitMs)
    {
        QMutexLocker lock(&mutex);
        if (entries.isEmpty() && !finished) {
            consumerWaiting = true;
            changed.wait(&mutex, ulong(waitMs));
            consumerWaiting = false;
        }
        if (entries.isEmpty())
            return false;
        *entry = entries.dequeue();
        if (producerWaiting && entries.size() <= maxEntries / 2)
            changed.wakeAll();
        return true;
    }

    // The producer is done.
    void finish()
    {
        QMutexLocker lock(&mutex);
        finished = true;
        changed.wakeAll();
    }

    // No part is queued and none will come.
    bool isFinished()
    {
        QMutexLocker lock(&mutex);
        return finished && entries.isEmpty();
    }

    // The consumer takes no more: the producer and the parts being made stop.
    void cancel()
    {
        QMutexLocker lock(&mutex);
        cancelled = true;
        changed.wakeAll();
    }

    bool isCancelled() const { return cancelled; }

    // Waits for the parts still being made on the pool; call after the producer has ended.
    void drain(WorkPool &pool)
    {
        QMutexLocker lock(&mutex);
        for (QueuedPart &entry : entries) {
            if (entry.pending)
                pool.finish(entry.making);
        }
        entries.clear();
    }

private:
    static const int maxEntries = 1024;
    QMutex mutex;
    QWaitCondition changed;
    QQueue<QueuedPart> entries;
    bool finished = false;
    bool producerWaiting = false;
    bool unbounded = false;
    bool consumerWaiting = false;
    std::atomic<bool> cancelled {false};
};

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
    writeFailed = false;
    stopped = false;
    lastProgress = monotonicMs();
}

QString ParseTable::limitReport(const ParsePattern &pattern, const QStringRef &range, int position) const
{
    // The line whose text exhausts the limit, not where the attempt began.
    const int stuck = DRegularExpression::locateLimit(pattern.expression, range, position).start;
    const QString *whole = range.string();
    const int line = whole ? DRegularExpression::limitLine(*whole, range.position() + stuck) : 1;
    return DRegularExpression::limitReport(textName, line, pattern.expression.pattern());
}

int ParseTable::matchRows(const QStringRef &range, const Chain &chain, int level, const Values &prefix,
                          const RowSink &sink, QString *failure, const RangeSink &descend)
{
    const ParsePattern &pattern = chain.at(level);
    const bool inner = descends(chain, level);
    int rows = 0;
    Values values = prefix;
    values.reserve(prefix.size() + pattern.namedGroups.size());
    QRegularExpressionMatchIterator it
        = pattern.expression.globalMatch(range, 0, QRegularExpression::NormalMatch, subjectOptions);
    int resume = 0;
    while (it.hasNext() && !shouldStop()) {
        const QRegularExpressionMatch match = it.next();
        resume = match.capturedEnd();
        setRowValues(values, prefix.size(), pattern, range, match);
        if (inner && descend) {
            if (!descend(innerRange(range, pattern, match), values))
                return -1;
            continue;
        }
        if (inner) {
            const int innerRows = matchRows(innerRange(range, pattern, match), chain, level + 1, values, sink, failure);
            if (innerRows < 0)
                return -1;
            rows += innerRows;
            continue;
        }
        if (!sink(values, range.position() + match.capturedStart(0)))
            return -1;
        ++rows;
    }
    if (!stopped && DRegularExpression::reachedLimit(it, resume, range.size())) {
        if (failure && failure->isEmpty())
            *failure = limitReport(pattern, range, resume);
        return -1;
    }
    return rows;
}

int ParseTable::firstUnmatchedPattern(const QString &text, int *parts) const
{
    if (chains.isEmpty() || chains.first().isEmpty())
        return 0;
    const Chain &chain = chains.first();
    QVector<QStringRef> ranges {QStringRef(&text)};
    for (int level = 0; level < chain.size(); ++level) {
        const ParsePattern &pattern = chain.at(level);
        const bool inner = descends(chain, level);
        QVector<QStringRef> found;
        for (const QStringRef &range : qAsConst(ranges)) {
            QRegularExpressionMatchIterator it = pattern.expression.globalMatch(range);
            while (it.hasNext() && (inner || found.isEmpty())) {
                const QRegularExpressionMatch match = it.next();
                found.append(inner ? innerRange(range, pattern, match) : match.capturedRef(0));
            }
            if (!inner && !found.isEmpty())
                return 0;
        }
        if (found.isEmpty()) {
            if (parts)
                *parts = ranges.size();
            return level + 1;
        }
        if (!inner)
            return 0;
        ranges.swap(found);
    }
    return 0;
}

int ParseTable::matchToStream(QTextStream &stream, const QStringRef &range, const Chain &chain, int level,
                              const Values &prefix)
{
    return matchRows(
        range, chain, level, prefix,
        [this, &stream](const Values &values, int position) {
            for (int i = 0; i < values.size(); ++i) {
                if (i > 0)
                    stream << delimiter;
                stream << values.at(i);
            }
            stream << lineEnd;
            if (rowSeen)
                rowSeen(position);
            return true;
        },
        &errorString);
}

int ParseTable::parseToStream(const QString &text, QTextStream &stream)
{
    startCall();
    if (includeHeader)
        stream << columnNames().join(delimiter) << lineEnd;
    int total = 0;
    const auto streamFailed = [this, &stream] {
        if (stream.status() == QTextStream::Ok)
            return false;
        errorString = stream.status() == QTextStream::WriteFailed ? QStringLiteral("Error writing to stream.")
                                                                  : QStringLiteral("Unkown stream error.");
        writeFailed = true;
        return true;
    };
    if (text.size() >= parallelLength) {
        const QChar separator = delimiter;
        const QString end = lineEnd;
        total = matchInOrder(
            text,
            [separator, end](ParseRowPart &part, const Values &values, const QList<ParseColumnType> &) {
                part.addLine(values, separator, end);
            },
            [&stream, &streamFailed](ParseRowPart &part) {
                StreamPieces::write(stream, QStringRef(&part.text));
                return streamFailed() ? -1 : part.rows;
            });
        stream.flush();
        return total < 0 || streamFailed() ? -1 : total;
    }
    const QStringRef whole(&text);
    for (const Chain &chain : qAsConst(chains)) {
        if (!chain.isEmpty() && !stopped) {
            const int rows = matchToStream(stream, whole, chain, 0, Values());
            if (rows < 0)
                return -1;
            total += rows;
        }
        stream.flush();
        if (streamFailed())
            return -1;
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
    return matchInOrder(
        text,
        [](ParseRowPart &part, const Values &values, const QList<ParseColumnType> &types) {
            part.addTyped(values, types);
        },
        [this, query](ParseRowPart &part) {
            int inserted = 0;
            int begin = 0;
            for (const int end : qAsConst(part.rowEnds)) {
                if (shouldStop())
                    break;
                for (int i = begin; i < end; ++i)
                    query->bindValue(i - begin, part.values.at(i));
                begin = end;
                if (!query->exec()) {
                    errorString = query->lastError().text();
                    return -1;
                }
                ++inserted;
            }
            return inserted;
        });
}

int ParseTable::matchInOrder(const QString &text, const AddRow &addRow, const TakePart &takePart)
{
    // The matching runs on a worker thread, the inner levels of each first-level match on the
    // thread pool, while this thread takes the parts in their order. The workers' copy of the
    // table has no progress callback, so that its matchRows only reads the table; progress and
    // stopping stay on this thread.
    ParseTable matcher = *this;
    matcher.progress = nullptr;
    matcher.rowSeen = nullptr;
    matcher.positionsWanted = bool(rowSeen);
    // Its ranges are cut at match boundaries, which never split a pair: the whole text's check
    // holds for them.
    matcher.subjectOptions = Utf16Validity::matchOptions(text);
    PartQueue queue;
    // A pool of the call's own, destroyed first: no other work can hold up its parts. Without
    // threads, a part is made where it is asked for, and the producer runs here before the parts
    // are taken.
    WorkPool pool(WorkPool::global().width());
    WorkPool producerThread(1);
    const auto produce = [&matcher, &queue, &pool, &text, &addRow] {
        const QStringRef whole(&text);
        for (const Chain &chain : qAsConst(matcher.chains)) {
            if (chain.isEmpty())
                continue;
            const QList<ParseColumnType> types = chainTypes(chain);
            QueuedPart entry;
            // Rows of the first level go in batches; the inner levels of each first-level match
            // are matched on the pool, their part queued at once so that the order stays.
            const int matched = matcher.matchRows(
                whole, chain, 0, Values(),
                [&](const Values &values, int position) {
                    addRow(entry.part, values, types);
                    if (matcher.positionsWanted)
                        entry.part.positions.append(position);
                    return entry.part.rows < PartQueue::batchRows || queue.put(entry);
                },
                &entry.part.failure,
                [&](const QStringRef &range, const Values &values) {
                    if (queue.isCancelled())
                        return false;
                    entry.pending = true;
                    entry.making = pool.run([&matcher, &queue, &chain, &addRow, types, range, values] {
                        ParseRowPart part;
                        matcher.matchRows(
                            range, chain, 1, values,
                            [&](const Values &row, int position) {
                                if (queue.isCancelled())
                                    return false;
                                addRow(part, row, types);
                                if (matcher.positionsWanted)
                                    part.positions.append(position);
                                return true;
                            },
                            &part.failure);
                        return part;
                    });
                    if (queue.put(entry))
                        return true;
                    pool.finish(entry.making);
                    return false;
                });
            if (!queue.put(entry) || matched < 0)
                break;
        }
        queue.finish();
    };
    const std::optional<QFuture<void>> producing = producerThread.tryRun(produce);
    if (!producing) {
        queue.setUnbounded();
        produce();
    }

    int total = 0;
    bool failed = false;
    QueuedPart entry;
    while (!failed && !stopped) {
        if (!queue.take(&entry, int(progressIntervalMs))) {
            if (queue.isFinished())
                break;
            shouldStop();
            continue;
        }
        if (entry.pending) {
            while (!entry.making.isFinished() && !shouldStop())
                QThread::usleep(100);
            if (stopped)
                break;
            entry.part = entry.making.result();
            entry.pending = false;
        }
        if (shouldStop())
            break;
        const int taken = takePart(entry.part);
        if (taken < 0) {
            failed = true;
            break;
        }
        total += taken;
        for (int i = 0; matcher.positionsWanted && i < taken; ++i)
            rowSeen(entry.part.positions.at(i));
        if (!entry.part.failure.isEmpty()) {
            errorString = entry.part.failure;
            failed = true;
        }
    }
    queue.cancel();
    if (producing)
        producerThread.finish(*producing);
    if (entry.pending)
        pool.finish(entry.making);
    queue.drain(pool);
    return failed ? -1 : total;
}

QString escapeSqlIdentifier(const ParseTable &table, const QString &identifier, QSqlDriver::IdentifierType type)
{
    // The driver's quotes always fit the database: single quotes, brackets and back quotes may not.
    // The name is quoted here all the same: a driver leaves a name that begins or ends with its
    // quote, or holds both brackets, as it stands, and splits a table name at its dots.
    const bool quotedForm = table.escapeMode >= 1 && table.escapeMode <= 4;
    QChar open;
    QChar close;
    if (table.driver && (quotedForm || !isPlainIdentifier(identifier))
        && driverQuotes(*table.driver, type, &open, &close))
        return quoted(identifier, open, close);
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
