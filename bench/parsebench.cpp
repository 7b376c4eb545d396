/*
 * Builds a large printed result file in memory, times the parse tables on it and prints a line per
 * measure. A table is read from a parser CSV beside the program, then parses the text into a CSV
 * file, an SQLite database or the text of a new window. The file measures are held against a plain
 * scan with the row pattern, the database measure against an INSERT loop over values parsed
 * beforehand. Those row counts are compared with the baseline's, and a mismatch goes to stderr
 * without stopping the run. The row totals callers pass in must stay in step with the generated
 * text.
 */
#include "parsebench.h"

#include "benchsupport.h"

#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/regex/dscriptengine.h"
#include "core/text/dutilities.h"
#include "editor/mdiarea.h"
#include "parse/parsetable.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Data lines in the generated text, not counting page headers. A subcase gets 1000000 / 4 / 2 =
// 125000 displacement lines and as many stress lines, so either table has 500000 lines in total.
const int resultLines = 1000000;
const int subcases = 4;

void print(const char *measure, double value, const char *unit, double ratio, const char *target, bool met)
{
    // An empty target marks a line that is not judged: the last column stays blank and met is
    // ignored.
    std::printf("%-52s %12.0f %-8s %7.2f  %-18s %s\n", measure, value, unit, ratio, target,
                *target ? (met ? "met" : "missed") : "");
    std::fflush(stdout);
}

QString pageHeader(int page, int subcase)
{
    return QStringLiteral("1    LARGE PLATE%1DECEMBER  15, 2026  NX NASTRAN 10     PAGE %2\n \n \n"
                          "0    LOAD CASE %3%4SUBCASE %3\n \n")
        .arg(QString(69, QLatin1Char(' ')))
        .arg(page, 5)
        .arg(subcase)
        .arg(QString(86, QLatin1Char(' ')));
}

// Fifteen characters in both cases, so that the columns stay aligned: zero is 0.0 with six blanks
// on either side, and -0.001 becomes two blanks and -1.000000E-03.
QString number(double value)
{
    return value == 0.0 ? QStringLiteral("      0.0      ") : QStringLiteral("%1").arg(value, 15, 'E', 6);
}

// A result file in the printed layout of examples/plate.f06: displacement and QUAD4 stress pages of
// every subcase, each page with its header lines, at most rowsPerPage rows to a page.
QString resultText(int rowsPerPage = 50)
{
    QString text;
    text.reserve(resultLines * 140);
    // Numbers run on across tables and subcases. With 50 rows to a page there are 4 * (2500 +
    // 2500) = 20000 pages, which still fits the five-character page field.
    int page = 1;
    const int perSubcase = resultLines / subcases / 2;
    for (int subcase = 1; subcase <= subcases; ++subcase) {
        for (int grid = 1; grid <= perSubcase; ++grid) {
            if ((grid - 1) % rowsPerPage == 0) {
                text += pageHeader(page++, subcase);
                text += QStringLiteral(
                    "                                             D I S P L A C E M E N T   V E C T O R\n \n"
                    "      POINT ID.   TYPE          T1             T2             T3             R1  "
                    "           R2             R3\n");
            }
            text += QStringLiteral("%1      G    ").arg(grid, 14);
            // T2 is always zero, which puts the fixed zero form among the numbers. The other
            // values grow with the grid, T1 reaching -1.0e-3 at the last one.
            for (int dof = 0; dof < 6; ++dof)
                text += number(dof == 1 ? 0.0 : -1.0e-3 * grid * (dof + 1) / perSubcase);
            text += QLatin1Char('\n');
        }
        for (int element = 1; element <= perSubcase / 2; ++element) {
            // An element takes two lines, so half as many fit on a page, 25 with the default.
            // rowsPerPage must be at least 2, or this divides by zero.
            if ((element - 1) % (rowsPerPage / 2) == 0) {
                text += pageHeader(page++, subcase);
                text += QStringLiteral(
                    "                         S T R E S S E S   I N   Q U A D R I L A T E R A L   E L E M E N T S   "
                    "( Q U A D 4 )\n"
                    "  ELEMENT      FIBER               STRESSES IN ELEMENT COORD SYSTEM             PRINCIPAL "
                    "STRESSES "
                    "(ZERO SHEAR)\n"
                    "    ID.       DISTANCE           NORMAL-X       NORMAL-Y      SHEAR-XY       ANGLE         MAJOR  "
                    "         MINOR        VON MISES\n");
            }
            for (int fibre = 0; fibre < 2; ++fibre) {
                text += fibre == 0 ? QStringLiteral("0%1").arg(element, 8) : QString(9, QLatin1Char(' '));
                const double sign = fibre == 0 ? -1.0 : 1.0;
                text += number(sign * 2.5) + number(sign * 105.0) + number(sign * 31.5) + number(sign * 4.0)
                    + QStringLiteral("%1").arg(sign * 86.8941, 11, 'f', 4) + number(31.28) + number(-105.2)
                    + number(93.58) + QLatin1Char('\n');
            }
        }
    }
    text += QStringLiteral("1    LARGE PLATE\n \n                                 * * * END OF JOB * * *\n");
    return text;
}

// The table of one row of a default parser file.
ParseTable defaultTable(const QString &file, const QString &name, QStringList *patterns)
{
    ParseTable table;
    table.name = name;
    table.includeHeader = true;
    QFile csv(QCoreApplication::applicationDirPath() + QStringLiteral("/parsers/") + file);
    if (!csv.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "error: no parser file %s\n", qPrintable(file));
        return table;
    }
    QTextStream stream(&csv);
    QStringList fields;
    while (!stream.atEnd() && DUtilities::readCsvRecord(stream, fields)) {
        // The second field of a record is the table's name; the pattern chain starts at the third.
        if (fields.value(1) != name)
            continue;
        QList<QRegularExpression> chain;
        // The chain ends at the first empty field, while the list handed to the caller keeps the
        // fields after it too.
        for (int column = 2; column < fields.size() && !fields.at(column).isEmpty(); ++column)
            chain.append(QRegularExpression(fields.at(column), QRegularExpression::MultilineOption));
        *patterns = fields.mid(2);
        table.readPatternFields(chain);
    }
    return table;
}

// The iterator searches as it advances, so walking it to the end is what makes this a full scan.
int plainCount(const QRegularExpression &expression, const QString &text)
{
    int count = 0;
    for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// rowsPrinted: the rows of the table that the text holds, when known.
void measureFile(const QString &text, const QString &folder, const QString &file, const QString &name,
                 const char *measure, int rowsPrinted = -1)
{
    QStringList patterns;
    ParseTable table = defaultTable(file, name, &patterns);
    // The second pattern of the chain is the row pattern. It is compiled with the option the chain
    // uses, and optimized ahead of the clock so that no timed run pays for compiling it.
    QRegularExpression rowPattern(patterns.value(1), QRegularExpression::MultilineOption);
    rowPattern.optimize();
    int baselineCount = 0;
    int rows = 0;
    const MeasureAndBaseline times = secondsInTurn(
        [&] {
            // The file is opened and closed inside the timed part, so writing it out counts.
            // WriteOnly truncates, so a repeated run starts from an empty file.
            QFile output(folder + QLatin1Char('/') + name + QStringLiteral(".csv"));
            output.open(QIODevice::WriteOnly);
            rows = table.parseToFile(text, &output);
        },
        [&] { baselineCount = plainCount(rowPattern, text); }, 3);
    const double baselineTime = times.baseline;
    const double time = times.value;
    if (rows != baselineCount)
        std::fprintf(stderr, "error: %d rows parsed, %d matches in the baseline\n", rows, baselineCount);
    if (!table.errorString.isEmpty())
        std::fprintf(stderr, "error: %s\n", qPrintable(table.errorString));
    const QByteArray label = QStringLiteral("baseline: row pattern of %1").arg(name).toUtf8();
    print(label.constData(), baselineCount / baselineTime, "match/s", 1.0, "", false);
    const double ratio = time / baselineTime;
    // With rowsPrinted at -1 the total is unknown and completeness is not judged. Otherwise speed
    // alone is not enough: 0.5 s for the baseline and 1.2 s for the parse give a ratio of 2.4,
    // which is met only with the full number of rows.
    const bool complete = rowsPrinted < 0 || rows == rowsPrinted;
    if (rowsPrinted >= 0)
        std::printf("  (%d rows parsed of %d printed)\n", rows, rowsPrinted);
    print(measure, rows / time, "row/s", ratio, rowsPrinted < 0 ? "time <= 3x" : "all rows, time <= 3x",
          complete && ratio <= 3.0);
}

// The rows of the table as typed values, bound as the database output binds them.
QVector<QVector<QVariant>> typedRows(ParseTable table, const QString &text)
{
    // The types of the chain's patterns are joined in order, so that the index of a type is the
    // index of its output column. first() needs a table that has a chain.
    QList<ParseColumnType> types;
    for (const ParsePattern &pattern : table.chains.first())
        types += pattern.columnTypes;
    // Without the header the lines are data rows alone. The table came by value, so the caller's
    // copy keeps its setting.
    table.includeHeader = false;
    QString buffer;
    table.parseToDocument(text, &buffer);
    QVector<QVector<QVariant>> rows;
    for (const QStringRef &line : buffer.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QVector<QStringRef> fields = line.split(QLatin1Char(','));
        // Text fields are copied with toString(), since a view into buffer would dangle after the
        // return.
        QVector<QVariant> values;
        for (int i = 0; i < fields.size(); ++i) {
            const QStringRef field = fields.at(i).trimmed();
            if (types.value(i) == IntegerColumn)
                values.append(field.toLongLong());
            else if (types.value(i) == RealColumn)
                values.append(DScriptEngine::toReal(QStringView(field)));
            else
                values.append(field.toString());
        }
        rows.append(values);
    }
    return rows;
}

// A new SQLite file with the table created, its transaction begun and its insert prepared; the
// work gets the query, then the transaction is committed.
void withNewDatabase(const QString &path, const ParseTable &table, const std::function<void(QSqlQuery &)> &work)
{
    // Runs are repeated on one path, and a file left by the run before would already contain the
    // table and its rows.
    QFile::remove(path);
    {
        // The scopes set the order of teardown: the query goes before the commit and the close,
        // and the last handle to the connection goes before removeDatabase(), which expects a
        // connection no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        if (!db.open())
            std::fprintf(stderr, "error: %s\n", qPrintable(db.lastError().text()));
        const QStringList definitions
            = table.columnDefinitions(QStringLiteral("INT"), QStringLiteral("REAL"), QStringLiteral("VARCHAR(255)"));
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, definitions.join(QLatin1Char(','))));
        db.transaction();
        {
            QSqlQuery insert(db);
            insert.setForwardOnly(true);
            QString placeholders = QStringLiteral("?");
            for (int i = 1; i < definitions.size(); ++i)
                placeholders += QStringLiteral(", ?");
            insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table.name, table.escapedColumnNames().join(QLatin1Char(',')), placeholders));
            work(insert);
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

// The displacement parser into an SQLite file against a prepared INSERT loop of the same values.
void measureDatabase(const QString &text, const QString &folder)
{
    QStringList patterns;
    ParseTable table = defaultTable(QStringLiteral("Displacements.csv"), QStringLiteral("displacements"), &patterns);
    // Typed before the clock starts, so that the baseline is inserting alone while the other side
    // both parses and inserts.
    const QVector<QVector<QVariant>> rows = typedRows(table, text);
    const QString path = folder + QStringLiteral("/bench.db");
    int parsed = 0;
    const MeasureAndBaseline times = secondsInTurn(
        [&] {
            // Creating the database and committing are timed on both sides alike.
            withNewDatabase(path, table, [&](QSqlQuery &insert) { parsed = table.parseToDatabase(text, &insert); });
        },
        [&] {
            withNewDatabase(path, table, [&rows](QSqlQuery &insert) {
                for (const QVector<QVariant> &row : rows) {
                    for (int i = 0; i < row.size(); ++i)
                        insert.bindValue(i, row.at(i));
                    if (!insert.exec())
                        std::fprintf(stderr, "error: %s\n", qPrintable(insert.lastError().text()));
                }
            });
        },
        3);
    const double baselineTime = times.baseline;
    const double time = times.value;
    if (parsed != rows.size())
        std::fprintf(stderr, "error: %d rows parsed, %d in the baseline\n", parsed, int(rows.size()));
    print("baseline: prepared INSERT loop, one transaction", rows.size() / baselineTime, "row/s", 1.0, "", false);
    const double ratio = time / baselineTime;
    // The target leaves parsing half of the baseline's time: 2.0 s for the plain inserts allows
    // 3.0 s for parsing and inserting.
    print("parseToDatabase, displacements into SQLite", parsed / time, "row/s", ratio, "time <= 1.5x", ratio <= 1.5);
}

} // namespace

void runParseDatabaseBench()
{
    const QString text = resultText();
    QTemporaryDir folder;
    measureDatabase(text, folder.path());
}

void runParseBench()
{
    const QString text = resultText();
    std::printf("parse: %d lines of results, %.1f MiB of text\n", int(text.count(QLatin1Char('\n'))),
                text.size() * 2.0 / (1 << 20));
    QTemporaryDir folder;
    measureFile(text, folder.path(), QStringLiteral("Displacements.csv"), QStringLiteral("displacements"),
                "parseToFile, default displacement parser");
    measureFile(text, folder.path(), QStringLiteral("Stresses.csv"), QStringLiteral("quad4_stresses"),
                "parseToFile, default QUAD4 stress parser");
    {
        // The same rows with each subcase's displacements on one page.
        const QString onePage = resultText(resultLines);
        std::printf("parse: the same rows on one page per subcase and table, %d lines\n",
                    int(onePage.count(QLatin1Char('\n'))));
        // Half of the data lines are displacements, 4 * 125000 = 500000, so the parser is held to
        // that full number here.
        measureFile(onePage, folder.path(), QStringLiteral("Displacements.csv"), QStringLiteral("displacements"),
                    "parseToFile, displacements, one page", resultLines / 2);
    }
    measureDatabase(text, folder.path());

    // To the new window: the table parsed into a buffer that becomes a new window's document.
    QStringList patterns;
    ParseTable table = defaultTable(QStringLiteral("Displacements.csv"), QStringLiteral("displacements"), &patterns);
    MdiArea area;
    area.resize(1000, 700);
    area.show();
    int rows = 0;
    const double time = seconds([&] {
        QString buffer;
        table.includeHeader = true;
        rows = table.parseToDocument(text, &buffer);
        // The file joins the area while still empty, so that the window's own work on receiving
        // the text is timed; processEvents() adds the events that work has queued.
        QSharedPointer<DFile> file = DFileFactory::getFile(QStringLiteral("displacements"), true);
        area.addFile(file);
        file->setText(buffer, true);
        QCoreApplication::processEvents();
    });
    // There is no baseline here; the ratio column carries the seconds.
    print("displacements to a new window", rows / time, "row/s", time, "", false);
    std::printf("  (%d rows in %.2f s)\n", rows, time);
}
