#ifndef PARSETABLE_H
#define PARSETABLE_H

#include <QChar>
#include <QList>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVector>
#include <functional>

class QIODevice;
struct ParseRowPart;
class QSqlQuery;
class QTextStream;

// The type a named group declares with a suffix such as 'ELEM__int'.
enum ParseColumnType { UntypedColumn = 0, IntegerColumn = 1, RealColumn = 2, CharacterColumn = 3 };

// One compiled pattern of a chain with its capture groups sorted into columns and ranges.
struct ParsePattern
{
    QRegularExpression expression;
    QStringList columnNames;
    QList<ParseColumnType> columnTypes;
    QList<int> namedGroups;
    // The first of them delimits the range the next pattern of the chain searches.
    QList<int> unnamedGroups;
};

// The rows of one output table: every chain of regular expressions of the parser rows with one
// Name, written as delimited text or inserted through a prepared query.
class ParseTable
{
public:
    using Chain = QList<ParsePattern>;
    using Values = QVector<QStringRef>;
    // Called about every 100 ms while matching; true stops the table with the rows so far.
    using Progress = std::function<bool()>;
    // Called on the calling thread for each row output, in the output's order, with the position in
    // the text where the row's last match begins.
    using RowSeen = std::function<void(int position)>;

    QString name;
    QList<Chain> chains;
    bool includeHeader = false;
    QChar delimiter = QLatin1Char(',');
    int escapeMode = 0;
    // The connection's driver, which quotes the identifiers that escapeMode quotes; null: the
    // forms of escapeMode itself.
    const QSqlDriver *driver = nullptr;
    QString errorString;
    // The last failed parse call could not write its output (a full disk, a lost device).
    bool writeFailed = false;
    Progress progress;
    RowSeen rowSeen;
    // The name of the text being parsed (a file's name), for the report of a pattern whose matching
    // stopped at a limit of the regular-expression library.
    QString textName;

    // The column name and type a group name declares: 'x__int' gives x, integer.
    static ParseColumnType columnType(const QString &groupName, QString *columnName);

    // Appends the chain of one parser row, its expressions in pattern-column order.
    void readPatternFields(const QList<QRegularExpression> &expressions);

    QStringList columnNames() const;
    QStringList escapedColumnNames() const;
    QStringList columnDefinitions(const QString &integerType, const QString &realType, const QString &otherType) const;

    int matchToStream(QTextStream &stream, const QStringRef &range, const Chain &chain, int level,
                      const Values &prefix);

    // A text of at least this many characters is matched on several threads (matchInOrder).
    static const int parallelLength = 1 << 20;

    int parseToStream(const QString &text, QTextStream &stream);
    int parseToFile(const QString &text, QIODevice *device);
    int parseToDocument(const QString &text, QString *buffer);
    int parseToDatabase(const QString &text, QSqlQuery *query);

    // The progress callback stopped the last parse call.
    bool wasStopped() const { return stopped; }

    // Why a text gives no rows: the 1-based number of the first pattern of the first chain that
    // matched nothing, with the number of parts of the text it was tried in (those the pattern
    // before it found; 1 for the first pattern); 0 when every pattern matched.
    int firstUnmatchedPattern(const QString &text, int *parts = nullptr) const;

private:
    // Takes one row with the position of its match in the text; false stops the matching with -1.
    using RowSink = std::function<bool(const Values &, int position)>;
    // Takes the range the next level searches inside one match, with the values so far; false
    // stops the matching with -1.
    using RangeSink = std::function<bool(const QStringRef &, const Values &)>;

    // Adds one row to a part, as the output keeps rows.
    using AddRow = std::function<void(ParseRowPart &, const Values &, const QList<ParseColumnType> &)>;
    // Takes the next part in the text's order: the number of rows taken, or -1 for a failure
    // (errorString says why), which ends the matching.
    using TakePart = std::function<int(ParseRowPart &)>;

    // Every chain over the text, the first level on a worker thread and the inner levels of each
    // first-level match on a pool, the parts taken here in the order the sequential match gives
    // them; the progress callback is called here. The rows taken, or -1.
    int matchInOrder(const QString &text, const AddRow &addRow, const TakePart &takePart);
    // Matches the chain from the level on over the range, depth first, handing each row to the sink.
    // With descend, the matches of this level that lead to a next one go to descend instead of
    // being matched further here. -1 when a sink refused, or when a pattern's matching stopped at
    // a limit of the regular-expression library, whose report then goes to failure.
    int matchRows(const QStringRef &range, const Chain &chain, int level, const Values &prefix, const RowSink &sink,
                  QString *failure, const RangeSink &descend = RangeSink());
    // The report of a pattern whose matching stopped at a limit at a position of the range.
    QString limitReport(const ParsePattern &pattern, const QStringRef &range, int position) const;
    bool shouldStop();
    void startCall();

    QString lineEnd = QStringLiteral("\n");
    // matchRows' match options: the workers' copy of a text found valid UTF-16 skips the check.
    QRegularExpression::MatchOptions subjectOptions = QRegularExpression::NoMatchOption;
    bool stopped = false;
    qint64 lastProgress = 0;
    // matchInOrder's workers keep the rows' positions for the calling thread's rowSeen.
    bool positionsWanted = false;
};

// The identifier quoted in the form of the table's escapeMode, or by the table's driver.
QString escapeSqlIdentifier(const ParseTable &table, const QString &identifier,
                            QSqlDriver::IdentifierType type = QSqlDriver::FieldName);

#endif // PARSETABLE_H
