// The template tool's parts without widgets: reading the CSV table, checking its tags, resolving
// its file names and keeping table text away from the script engine.
#include "core/file/dfile.h"
#include "core/file/dfilefactory.h"
#include "core/regex/dregularexpression.h"
#include "core/regex/dregularexpressionreplacer.h"
#include "filetools/templatetable.h"
#include "tests/support/scratchfolder.h"

#include <QDir>
#include <QTextStream>
#include <QtTest>

// Runs table-driven checks of four TemplateTable functions: read, check, scriptSafe and resolve.
// Qt Test pairs slots by name, so each "_data" slot fills the rows and the slot without that
// suffix runs once per row, fetching its values by column name. Tests that need files build them
// in a ScratchFolder local to the call, so rows share no state. Results are flattened into short
// strings such as "a.dat=1|2" or "ok exists", which keeps a whole outcome comparable in one line.
class TestTemplateTable : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readMissingFile();
    void check_data();
    void check();
    void scriptSafe_data();
    void scriptSafe();
    void resolve_data();
    void resolve();
};

void TestTemplateTable::read_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("rows"); // "name=v1|v2"

    // The first header field names the file column and is not a tag, so three header fields give
    // two tags.
    QTest::newRow("plain") << "file,<T1>,<T2>\na.dat,1,2\nb.dat,3,4\n"
                           << "OK" << QStringList {"<T1>", "<T2>"} << QStringList {"a.dat=1|2", "b.dat=3|4"};
    QTest::newRow("header of one field") << "file\na.dat\n"
                                         << "OK" << QStringList() << QStringList {"a.dat="};
    // Inside quotes a comma and a line break belong to the value, and a doubled quote stands for
    // one quote character.
    QTest::newRow("quoted values with commas and a line break")
        << "file,T\n\"a b.dat\",\"x,\"\"y\"\"\nz\"\nc.dat,3\n"
        << "OK" << QStringList {"T"} << QStringList {"a b.dat=x,\"y\"\nz", "c.dat=3"};
    // The reported line is where the broken record starts, not where the file ends. The rows read
    // before it stay in the table.
    QTest::newRow("unclosed quote names its record's line")
        << "file,T\na.dat,1\nb.dat,\"x\ny\n"
        << "Error: End-of-file found while inside quotes. (record starting on line 3)" << QStringList {"T"}
        << QStringList {"a.dat=1"};
    QTest::newRow("line after a quoted line break")
        << "file,T\na.dat,\"1\n2\"\nb.dat,\"open\n"
        << "Error: End-of-file found while inside quotes. (record starting on line 4)" << QStringList {"T"}
        << QStringList {"a.dat=1\n2"};
    // The flattened form "=" cannot tell a row without values from a row with one empty value.
    QTest::newRow("blank line is a row with an empty name")
        << "file,T\na.dat,1\n\nb.dat,2\n"
        << "OK" << QStringList {"T"} << QStringList {"a.dat=1", "=", "b.dat=2"};
    // Surplus fields are dropped as long as they are empty, so trailing commas do no harm.
    QTest::newRow("long record with an empty extra field")
        << "file,T1,T2\na.dat,1,2,,\n"
        << "OK" << QStringList {"T1", "T2"} << QStringList {"a.dat=1|2"};
    QTest::newRow("long record with a filled extra field")
        << "file,T1\na.dat,1\nb.dat,2,3\nc.dat,4\n"
        << "Error: Row 2 ('b.dat') has more values than there are tag names." << QStringList {"T1"}
        << QStringList {"a.dat=1"};
    // Missing values are padded up to the number of tags: one value and two empty ones join to
    // "1||".
    QTest::newRow("short record gives empty values")
        << "file,T1,T2,T3\na.dat,1\n"
        << "OK" << QStringList {"T1", "T2", "T3"} << QStringList {"a.dat=1||"};
    // Reading accepts an unnamed column and keeps its position, so later values stay under their
    // own tag. The empty name is refused later, by check().
    QTest::newRow("empty header field is a column") << "file,,T2\na.dat,1,2\n"
                                                    << "OK" << QStringList {"", "T2"} << QStringList {"a.dat=1|2"};
}

void TestTemplateTable::read()
{
    QFETCH(QString, csv);
    QFETCH(QString, status);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, rows);

    ScratchFolder folder;
    const QString path = folder.write("table.csv", csv.toUtf8());
    TemplateTable::Table table;
    // The table is compared after failures too, because rows read before an error are part of the
    // expected result.
    QCOMPARE(TemplateTable::read(path, &table), status);
    QCOMPARE(table.tags, tags);
    QStringList got;
    for (const TemplateTable::Row &row : qAsConst(table.rows))
        got << row.name + '=' + row.values.join('|');
    QCOMPARE(got, rows);
}

void TestTemplateTable::readMissingFile()
{
    ScratchFolder folder;
    TemplateTable::Table table;
    // A missing file and a path that is a folder must give the same message.
    QCOMPARE(TemplateTable::read(folder.filePath("none.csv"), &table), QString("Error: The CSV file path is invalid."));
    QCOMPARE(TemplateTable::read(folder.path(), &table), QString("Error: The CSV file path is invalid."));
}

void TestTemplateTable::check_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("status");

    // The template holds "<THICK>", "<Load>" and "P1".
    QTest::newRow("found") << QStringList {"<THICK>", "<NONE>"} << false << "OK";
    QTest::newRow("no columns") << QStringList() << false
                                << "Error: There are no columns (tag names) specified in the table.";
    QTest::newRow("tag twice") << QStringList {"<THICK>", "a", "<THICK>"} << false
                               << "Error: One or more duplicate tag names exist in the table (<THICK>).";
    // Each repeat after the first occurrence is listed, so three "a" tags give "a;a".
    QTest::newRow("tag three times") << QStringList {"a", "<THICK>", "a", "a"} << false
                                     << "Error: One or more duplicate tag names exist in the table (a;a).";
    // Duplicates are compared with case, unlike the search in the template, where "<load>" finds
    // "<Load>". One tag found is enough for "OK".
    QTest::newRow("duplicates differ in case only") << QStringList {"<THICK>", "<thick>"} << false << "OK";
    QTest::newRow("no tag in the template")
        << QStringList {"<NONE>", "<OTHER>"} << false << "Error: There were no tags found in the template.";
    QTest::newRow("another case passes") << QStringList {"<load>"} << false << "OK";
    // As an expression this tag would match "P1", but the template is searched for the literal
    // text, which it does not hold.
    QTest::newRow("regex mode checks plain text")
        << QStringList {"P\\d"} << true << "Error: There were no tags found in the template.";
    QTest::newRow("regex mode finds the literal text") << QStringList {"<THICK>"} << true << "OK";
    QTest::newRow("invalid regex")
        << QStringList {"<THICK>", "a(b"} << true
        << "Error: The tag 'a(b' in column 2 is not a valid regular expression: missing closing parenthesis "
           "(position 3).";
    // The position counts from the start of the whole tag, including the part between tildes:
    // "~x~(b" has five characters, and the error is at its end.
    QTest::newRow("invalid regex after a tilde")
        << QStringList {"~x~(b"} << true
        << "Error: The tag '~x~(b' in column 1 is not a valid regular expression: missing closing parenthesis "
           "(position 5).";
    QTest::newRow("invalid text passes in plain mode") << QStringList {"<THICK>", "a(b"} << false << "OK";
    QTest::newRow("empty tag") << QStringList {"<THICK>", ""} << false << "Error: The tag name of column 2 is empty.";
    QTest::newRow("empty tag in regex mode")
        << QStringList {"", "<THICK>"} << true << "Error: The tag name of column 1 is empty.";
}

void TestTemplateTable::check()
{
    QFETCH(QStringList, tags);
    QFETCH(bool, regex);
    QFETCH(QString, status);

    ScratchFolder folder;
    const QString path = folder.write("template.bdf", "PSHELL,1,1,<THICK>\nFORCE,<Load>,P1\n");
    const QSharedPointer<DFile> file = DFileFactory::getFile(path, false);
    QCOMPARE(TemplateTable::check(tags, file, regex), status);
}

void TestTemplateTable::scriptSafe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");

    QTest::newRow("no tilde") << "a(\\d)b"
                              << "a(\\d)b";
    QTest::newRow("script part") << "~put_int(1+1)~"
                                 << "\\~put_int(1+1)\\~";
    // A tilde that already has a backslash is left alone; a second backslash would escape the
    // first and leave the tilde bare.
    QTest::newRow("escaped tilde kept") << "a\\~b~"
                                        << "a\\~b\\~";
    QTest::newRow("two in a row") << "~~"
                                  << "\\~\\~";
}

void TestTemplateTable::scriptSafe()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(TemplateTable::scriptSafe(text), safe);
    // Neither the expression nor a replacement of the safe text has a script part.
    const DRegularExpression expression(safe);
    QVERIFY(expression.isValid());
    QVERIFY(expression.conditions.isEmpty());
    const DRegularExpressionReplacer replacer(safe, DRegularExpression(QStringLiteral("x")));
    // The isEmpty() test must come first, since first() needs at least one part.
    QVERIFY(replacer.parts.isEmpty() || !replacer.parts.first().isScript);
}

void TestTemplateTable::resolve_data()
{
    QTest::addColumn<QStringList>("names"); // %o: the output folder, %e: a folder elsewhere
    QTest::addColumn<QStringList>("states"); // per row: state [exists] [outside]
    QTest::addColumn<QStringList>("paths"); // per row, relative to the output folder or %e

    // A name needs both a base name and a suffix. Invalid names still get an absolute path, and
    // "sub" is not marked as existing although that folder is there.
    QTest::newRow("no suffix, no base name, folder part")
        << QStringList {"model", ".dat", "sub/model.dat", "a.", "sub"}
        << QStringList {"invalid", "invalid", "ok", "invalid", "invalid"}
        << QStringList {"model", ".dat", "sub/model.dat", "a.", "sub"};
    QTest::newRow("blank name") << QStringList {""} << QStringList {"invalid"} << QStringList {""};
    // A duplicate points to the nearest earlier row with the same path, not to the first: row 4
    // names row 3. The first holder of the path stays "ok".
    QTest::newRow("duplicates") << QStringList {"./a.dat", "b.dat", "a.dat", "sub/../a.dat"}
                                << QStringList {"ok", "ok", "duplicate of 1", "duplicate of 3"}
                                << QStringList {"a.dat", "b.dat", "a.dat", "a.dat"};
    QTest::newRow("existing file") << QStringList {"old.dat"} << QStringList {"ok exists"} << QStringList {"old.dat"};
    // Links are followed to decide what is outside, yet the returned path keeps "link/w.dat" as
    // written.
    QTest::newRow("outside") << QStringList {"../x.dat", "%e/y.dat", "%o/sub/z.dat", "link/w.dat"}
                             << QStringList {"ok outside", "ok outside", "ok", "ok outside"}
                             << QStringList {"../x.dat", "%e/y.dat", "sub/z.dat", "link/w.dat"};
    // The template is recognised after its path is cleaned, and its state comes without "exists"
    // although the file is on disk.
    QTest::newRow("the template itself") << QStringList {"template.bdf", "./sub/../template.bdf"}
                                         << QStringList {"template", "template"}
                                         << QStringList {"template.bdf", "template.bdf"};
}

void TestTemplateTable::resolve()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, states);
    QFETCH(QStringList, paths);

    ScratchFolder scratch;
    const QString output = scratch.filePath("out");
    const QString elsewhere = scratch.filePath("elsewhere");
    // The output folder must exist before the link can be made inside it. "sub" also serves the
    // names that pass through it.
    QVERIFY(QDir().mkpath(output + "/sub"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::link(elsewhere, output + "/link"));
    const QString templatePath = scratch.write("out/template.bdf", "T");
    scratch.write("out/old.dat", "old");

    for (QString &name : names)
        name.replace("%o", output).replace("%e", elsewhere);
    const QVector<TemplateTable::Name> resolved = TemplateTable::resolve(names, output, templatePath);
    // A failed QCOMPARE leaves the function, so this also guards the at(row) calls below.
    QCOMPARE(resolved.size(), names.size());
    for (int row = 0; row < names.size(); ++row) {
        const TemplateTable::Name &name = resolved.at(row);
        QString state;
        switch (name.state) {
        case TemplateTable::NameState::Ok:
            state = "ok";
            break;
        case TemplateTable::NameState::Invalid:
            state = "invalid";
            break;
        case TemplateTable::NameState::TemplateItself:
            state = "template";
            break;
        case TemplateTable::NameState::Duplicate:
            // duplicateOf is a zero-based row index, while the expected strings count from 1.
            state = QString("duplicate of %1").arg(name.duplicateOf + 1);
            break;
        }
        if (name.exists)
            state += " exists";
        if (name.outside)
            state += " outside";
        QCOMPARE(state, states.at(row));
        QString expected = paths.at(row);
        // cleanPath() works on the text alone: "../x.dat" becomes a path beside the output folder,
        // and a link stays unresolved. An empty name gives the output folder itself.
        expected
            = expected.startsWith("%e") ? expected.replace("%e", elsewhere) : QDir::cleanPath(output + '/' + expected);
        QCOMPARE(name.absolutePath, expected);
    }
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and must be complete by then.
QTEST_GUILESS_MAIN(TestTemplateTable)
#include "tst_templatetable.moc"
