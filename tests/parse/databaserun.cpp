/*
 * Drives a ParseDialog through a database run and reads back what it left behind. run() scripts
 * the dialog and the message boxes in a ModalAnswerer first and then blocks in exec(), so the
 * setters for parsers, connection and check boxes are meant to be called from the Setup it is
 * given. They find the widgets by object name and use the result directly, so the names here have
 * to match those in the dialog. After the run, reportedRows() takes the counts from the report
 * lines, while rows() and SqliteFile query the database itself.
 */
#include "tests/parse/databaserun.h"

#include "core/text/dutilities.h"
#include "parse/checkableheaderview.h"
#include "parse/parsedialog.h"
#include "parse/tablewidget.h"
#include "search/scopebox.h"
#include "search/toolprogressdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

void DatabaseRun::setParsers(ParseDialog &dialog, const Parsers &rows, const QList<int> &unchecked)
{
    auto *model = qobject_cast<QStandardItemModel *>(
        dialog.findChild<TableWidget *>(QStringLiteral("tableParse"))->tableView()->model());
    // Rows that the model held before are dropped, so the run sees just the ones passed in.
    model->setRowCount(0);
    for (const QStringList &row : rows) {
        // Column 0 gets a filler, which shifts the cells by one: cell 0, the Name, lands in column
        // 1 and the patterns follow from column 2.
        QList<QStandardItem *> items {new QStandardItem(QStringLiteral("d"))};
        for (const QString &cell : row)
            items.append(new QStandardItem(cell));
        // A row with more patterns than the table has columns widens the model first. The loop
        // ends at once when the row fits, so a short row never removes columns.
        while (model->columnCount() < items.size())
            model->insertColumn(model->columnCount());
        model->appendRow(items);
    }
    auto *header = dialog.findChild<CheckableHeaderView *>();
    // The check marks are set after the rows exist, since they are addressed by row number. With
    // three rows and unchecked {1}, rows 0 and 2 are checked and row 1 is not.
    for (int row = 0; row < rows.size(); ++row)
        header->setChecked(!unchecked.contains(row), row);
}

DatabaseRun::Parsers DatabaseRun::defaultParsers()
{
    Parsers parsers;
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/parsers"));
    // Sorting by file name keeps the order of the parsers the same on each run, whatever order the
    // file system lists them in.
    for (const QFileInfo &entry : folder.entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        QFile csv(entry.absoluteFilePath());
        if (!csv.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream stream(&csv);
        QStringList fields;
        // mid(1) drops the leading description, which leaves Name and patterns, the layout
        // setParsers() takes.
        while (!stream.atEnd() && DUtilities::readCsvRecord(stream, fields))
            parsers.append(fields.mid(1));
    }
    return parsers;
}

QMap<QString, int> DatabaseRun::reportedRows(const QStringList &lines)
{
    // The number may carry commas or points as group separators. "  1,234 rows parsed to table
    // 'forces'" gives the Name forces and, once the separators are removed, 1234.
    static const QRegularExpression line(QStringLiteral(R"(^  ([\d,.]+) rows parsed to table '(.*)'$)"));
    QMap<QString, int> rows;
    for (const QString &text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        // A missing key starts at 0, so two lines of 1,200 and 34 rows for one Name add up to
        // 1234.
        if (match.hasMatch())
            rows[match.captured(2)] += match.captured(1).remove(QRegularExpression(QStringLiteral("[,.]"))).toInt();
    }
    return rows;
}

void DatabaseRun::setConnection(ParseDialog &dialog, const Connection &connection)
{
    auto *drivers = dialog.findChild<QComboBox *>(QStringLiteral("comboDbDrivers"));
    // findText() gives -1 for a driver the box does not list, which leaves the combo box without a
    // selection.
    drivers->setCurrentIndex(drivers->findText(connection.driverText));
    dialog.findChild<QLineEdit *>(QStringLiteral("leDbName"))->setText(connection.database);
    dialog.findChild<QLineEdit *>(QStringLiteral("leUser"))->setText(connection.user);
    dialog.findChild<QLineEdit *>(QStringLiteral("lePwd"))->setText(connection.password);
    dialog.findChild<QLineEdit *>(QStringLiteral("leHost"))->setText(connection.host);
    dialog.findChild<QSpinBox *>(QStringLiteral("sbPort"))->setValue(connection.port);
    dialog.findChild<QComboBox *>(QStringLiteral("comboDbEscape"))->setCurrentIndex(connection.escapeMode);
}

void DatabaseRun::setChecks(ParseDialog &dialog, bool createTables, bool createIndexes, bool uniqueIndex)
{
    dialog.findChild<QCheckBox *>(QStringLiteral("cbCreateTables"))->setChecked(createTables);
    dialog.findChild<QCheckBox *>(QStringLiteral("cbCreateIndexes"))->setChecked(createIndexes);
    dialog.findChild<QCheckBox *>(QStringLiteral("cbUniqueIndex"))->setChecked(uniqueIndex);
}

void DatabaseRun::cancelOn(ParseDialog &dialog, const QString &start)
{
    // The progress dialog is looked up when a line arrives, because it need not exist yet when
    // this is called. The text is captured by copy, as the connection outlives this call; the
    // dialog is both context and captured reference, so the connection ends with it.
    QObject::connect(dialog.toolReport(), &ToolReport::textWritten, &dialog, [&dialog, start](const QString &text) {
        if (text.startsWith(start))
            dialog.findChild<ToolProgressDialog *>()->cancel();
    });
}

bool DatabaseRun::run(ParseDialog &dialog, const Setup &setup, const QList<Answer> &answers, ModalAnswerer &answerer,
                      bool refused)
{
    // Everything is scripted before exec(), which does not return until the dialog closes. The
    // setup is called after the scope and tab are chosen, so it can change either of them, and Ok
    // is clicked last.
    answerer.answer(QStringLiteral("ParseDialog"), [&dialog, setup](QWidget *) {
        dialog.findChild<ScopeBox *>(QStringLiteral("scopeBox"))->setCurrentScope(ScopeBox::ActiveFile);
        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("tabDatabase")));
        if (setup)
            setup(dialog);
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    for (int i = 0; i < answers.size(); ++i) {
        const Answer answer = answers.at(i);
        // Just the last of the answers closes the dialog: with three answers and refused set, that
        // is i == 2. With no answers nothing here would close it.
        const bool close = refused && i == answers.size() - 1;
        answerer.answer(QStringLiteral("QMessageBox"), [&dialog, answer, close](QWidget *box) {
            if (answer.before)
                answer.before();
            // button() returns null for a button the box does not have. The box is then rejected
            // with a warning, because leaving it open would block the run in the box's own event
            // loop.
            QAbstractButton *button = static_cast<QMessageBox *>(box)->button(answer.button);
            if (!button) {
                qWarning("the box offers no button %d", int(answer.button));
                static_cast<QMessageBox *>(box)->reject();
            } else {
                button->click();
            }
            // The zero timer puts the reject off until control is back in an event loop, so the
            // code that opened the box can finish with the answer before the dialog closes.
            if (close)
                QTimer::singleShot(0, &dialog, [&dialog]() { dialog.reject(); });
        });
    }
    dialog.exec();
    const bool answered = answerer.finish();
    if (!answered)
        qWarning("%s", qPrintable(answerer.failure()));
    return answered;
}

QStringList DatabaseRun::rows(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    // A failed statement comes back as a single "error: " row, so a comparison with the expected
    // rows shows the database's message. A query without results gives an empty list instead.
    if (!query.exec(statement))
        return {QStringLiteral("error: ") + query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

SqliteFile::SqliteFile(const QString &path, const QString &connection) : connection(connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        qWarning("cannot open %s", qPrintable(path));
}

SqliteFile::~SqliteFile()
{
    // The false keeps database() from opening the connection again. The handle is a temporary that
    // is gone at the end of the statement, before removeDatabase(); handles that callers took from
    // db() have to be gone by then too.
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

QSqlDatabase SqliteFile::db() const
{
    return QSqlDatabase::database(connection, false);
}

bool SqliteFile::exec(const QString &statement) const
{
    QSqlQuery query(db());
    return query.exec(statement);
}

QStringList DatabaseRun::storedTexts(const QVariant &value)
{
    // Lists are flattened in order by recursion: a list holding "a" and a list of "b" and "c"
    // gives a, b, c. An empty list gives no texts, whereas an invalid value gives one empty text.
    if (value.type() == QVariant::List || value.type() == QVariant::StringList) {
        QStringList texts;
        for (const QVariant &item : value.toList())
            texts += storedTexts(item);
        return texts;
    }
    return {value.toString()};
}
