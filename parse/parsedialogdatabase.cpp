// The "Database Output" tab of the parse tool and its connection records; the session of a run is
// DatabaseOutput.

#include "parse/parsedialog.h"

#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/fixedpitchfont.h"
#include "parse/databaseoutput.h"
#include "search/widgetbinding.h"
#include "ui_ParseDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

const QString connectionHistoryKey
    = SettingsTable::groupKey(SettingsTable::Group::Parse, QStringLiteral("connectionHistory"));

// These texts are both what the driver combo shows and what a record's driver field stores.
// Records are matched to the combo by this text, so changing it would cut already saved records
// off from their driver.
const QString sqliteText = QStringLiteral("SQLite");
const QString odbcText = QStringLiteral("ODBC");

// The installed drivers are offered in this order.
const QList<QPair<QString, QString>> driverTexts {{QStringLiteral("QSQLITE"), sqliteText},
                                                  {QStringLiteral("QODBC"), odbcText},
                                                  {QStringLiteral("QMYSQL"), QStringLiteral("MySQL")},
                                                  {QStringLiteral("QPSQL"), QStringLiteral("PostgreSQL")}};

// The fields of a connection record.
enum RecordField { NameField, DriverField, DatabaseField, UserField, PasswordField, HostField, PortField, EscapeField };
// Must equal the number of RecordField values and of the fallbacks below; storedRecord() counts up
// to it, so a larger number would index past the fallbacks.
const int recordFields = 8;

// Reads a field that a short record may lack: a record of two strings gives its own name and
// driver, but the fallback "-1" for PortField. The field must be a RecordField value, as the
// fallbacks end there.
QString recordField(const QStringList &record, int field)
{
    static const QStringList fallbacks {QString(), sqliteText, QStringLiteral("myDB.db"), QString(),
                                        QString(), QString(),  QStringLiteral("-1"),      QStringLiteral("1")};
    return field < record.size() ? record.at(field) : fallbacks.at(field);
}

// A PWD= or Password= pair of an ODBC connection string, with its value (braced or up to ';').
const QRegularExpression odbcPassword(QStringLiteral(R"((?:^|(?<=;))\s*(?:pwd|password)\s*=\s*)"
                                                     R"((?:\{(?:[^}]|\}\})*\}|[^;]*)\s*(?:;|$))"),
                                      QRegularExpression::CaseInsensitiveOption);

} // namespace

void ParseDialog::fillDrivers()
{
    const QStringList installed = QSqlDatabase::drivers();
    // The first item added to an empty combo makes index 0 current; blocking the signals keeps
    // that from running updateUi() halfway. Items are appended without a clear, so a second call
    // would list the drivers twice.
    const QSignalBlocker blocker(ui->comboDbDrivers);
    for (const auto &driver : driverTexts) {
        if (installed.contains(driver.first))
            ui->comboDbDrivers->addItem(driver.second, driver.first);
    }
    // The quote characters of the escape modes are told apart best in a fixed-pitch font.
    ui->comboDbEscape->setFont(FixedPitchFont::font(ui->comboDbEscape->font().pointSize()));
}

SettingBindings ParseDialog::databaseSettings() const
{
    return {WidgetBinding::checked(ui->cbCreateTables, ownKey("createTables"), true),
            WidgetBinding::checked(ui->cbCreateIndexes, ownKey("createIndexes"), true),
            WidgetBinding::checked(ui->cbUniqueIndex, ownKey("createUniqueIndex"), true)};
}

void ParseDialog::loadConnections(const DSettings &settings)
{
    QVariantList records = settings.value(connectionHistoryKey).toList();
    if (records.isEmpty()) {
        records.append(QStringList {QStringLiteral("Default"), sqliteText, QStringLiteral("mydatabase.db"), QString(),
                                    QString(), QString(), QStringLiteral("-1"), QStringLiteral("1")});
        if (QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            records.append(QStringList {
                QStringLiteral("MS Access (ODBC)"), odbcText,
                QStringLiteral("Driver={Microsoft Access Driver (*.mdb, *.accdb)};Dbq=C:\\mydatabase.mdb;"), QString(),
                QString(), QString(), QStringLiteral("-1"), QStringLiteral("3")});
    }
    // The passwords typed since the program started stay with their records.
    QHash<QString, QString> typedPasswords;
    // Must run before the combo is cleared, because the passwords are collected from its item
    // data. storedRecord() blanks them on saving, so a reload alone would lose them. The name is
    // the key: of two records with the same name, the later password wins.
    for (int i = 0; i < ui->comboConnection->count(); ++i) {
        const QStringList record = ui->comboConnection->itemData(i).toStringList();
        if (!recordField(record, PasswordField).isEmpty())
            typedPasswords.insert(record.first(), record.at(PasswordField));
    }
    // Keeps clear() and the first addItem() from loading the fields out of a half-filled combo;
    // the slot is called by hand at the end instead.
    const QSignalBlocker blocker(ui->comboConnection);
    ui->comboConnection->clear();
    for (const QVariant &value : qAsConst(records)) {
        QStringList record = value.toStringList();
        if (record.isEmpty())
            continue;
        // A password that comes with the loaded record wins over the typed one. A short record is
        // padded first so that the index exists: one of two fields gets three fallbacks, after
        // which index 4 can be assigned.
        if (recordField(record, PasswordField).isEmpty() && typedPasswords.contains(record.first())) {
            while (record.size() <= PasswordField)
                record.append(recordField(record, record.size()));
            record[PasswordField] = typedPasswords.value(record.first());
        }
        ui->comboConnection->addItem(record.first(), record);
    }
    ui->comboConnection->setCurrentIndex(ui->comboConnection->count() > 0 ? 0 : -1);
    on_comboConnection_currentIndexChanged(ui->comboConnection->currentIndex());
}

// Writes the records held as item data; edits in the fields that were not moved into an item are
// not picked up here.
void ParseDialog::saveConnections(DSettings &settings) const
{
    QVariantList records;
    for (int i = 0; i < ui->comboConnection->count(); ++i)
        records.append(storedRecord(ui->comboConnection->itemData(i).toStringList()));
    settings.setValue(connectionHistoryKey, records);
}

QStringList ParseDialog::storedRecord(const QStringList &record)
{
    QStringList stored;
    for (int field = 0; field < recordFields; ++field)
        stored.append(recordField(record, field));
    stored[PasswordField].clear();
    // An ODBC connection string can carry the password itself. "Driver={X};PWD=abc;Dbq=a.mdb;"
    // becomes "Driver={X};Dbq=a.mdb;": the match takes the pair's closing ';' but only looks back
    // at the one before it, so the neighbours stay separated.
    if (stored.at(DriverField) == odbcText)
        stored[DatabaseField].remove(odbcPassword);
    return stored;
}

// The order must follow RecordField. The driver is kept as its shown text and the escape mode as
// its combo index, the forms in which on_comboConnection_currentIndexChanged() reads them back.
QStringList ParseDialog::currentRecord() const
{
    return {ui->comboConnection->currentText(),
            ui->comboDbDrivers->currentText(),
            ui->leDbName->text(),
            ui->leUser->text(),
            ui->lePwd->text(),
            ui->leHost->text(),
            QString::number(ui->sbPort->value()),
            QString::number(ui->comboDbEscape->currentIndex())};
}

// Accepts "Sales 2024" but refuses "a.b" or a name holding a quote or bracket, so the name cannot
// contain a character that would end a quoted identifier.
bool ParseDialog::isDatabaseTableName(const QString &name)
{
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

void ParseDialog::on_pbBrowseDb_clicked()
{
    const QString caption = parentWidget() ? parentWidget()->window()->windowTitle() : windowTitle();
    const QString filter = ui->comboDbDrivers->currentText() == sqliteText ? tr("Database files (*.db);;All files (*)")
                                                                           : tr("All files (*)");
    // A save dialog also accepts a file that does not exist yet. Overwriting is not confirmed
    // because the choice merely fills the field; a cancelled dialog returns an empty path and the
    // old text stays.
    const QString path = QFileDialog::getSaveFileName(this, caption, ui->leDbName->text(), filter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        ui->leDbName->setText(QDir::toNativeSeparators(path));
}

void ParseDialog::on_comboConnection_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    const QStringList record = ui->comboConnection->itemData(index).toStringList();
    // A record whose driver is not offered here gives -1 and leaves the driver combo as it was;
    // the other fields are still filled.
    const int driver = ui->comboDbDrivers->findText(recordField(record, DriverField));
    if (driver >= 0)
        ui->comboDbDrivers->setCurrentIndex(driver);
    ui->leDbName->setText(recordField(record, DatabaseField));
    ui->leUser->setText(recordField(record, UserField));
    ui->lePwd->setText(recordField(record, PasswordField));
    ui->leHost->setText(recordField(record, HostField));
    ui->sbPort->setValue(recordField(record, PortField).toInt());
    ui->comboDbEscape->setCurrentIndex(recordField(record, EscapeField).toInt());
    // The driver combo signals only when its index really changes, so the update is made here,
    // after the last field is set.
    updateUi();
}

void ParseDialog::on_comboDbDrivers_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    updateUi();
}

// Qt sends activated() even when the user picks the item that is already current, a case in which
// currentIndexChanged() stays silent.
void ParseDialog::on_comboConnection_activated(int index)
{
    Q_UNUSED(index)
    updateUi();
}

void ParseDialog::on_pbTest_clicked()
{
    // The session takes the fields as they stand now. Nothing is shown here when open() returns
    // false, and close() is called either way.
    const std::unique_ptr<DatabaseOutput> session = databaseOutput();
    if (session->open(true))
        QMessageBox::information(this, windowTitle(), tr("Successfully connected!"), QMessageBox::Ok);
    session->close();
}

DatabaseOutput::Connection ParseDialog::databaseConnection() const
{
    // The driver goes in twice: the item data is the Qt plugin name, such as QSQLITE, and the text
    // is the shown name, such as SQLite.
    return {ui->comboDbDrivers->currentData().toString(),
            ui->comboDbDrivers->currentText(),
            ui->leDbName->text(),
            ui->leUser->text(),
            ui->lePwd->text(),
            ui->leHost->text(),
            ui->sbPort->value()};
}

DatabaseOutput::Options ParseDialog::databaseOptions() const
{
    return {ui->cbCreateTables->isChecked(), ui->cbCreateIndexes->isChecked(), ui->cbUniqueIndex->isChecked()};
}

std::unique_ptr<DatabaseOutput> ParseDialog::databaseOutput()
{
    ParseOutput::Callbacks callbacks;
    // Only the question callback is set, since no run is there to report to. It captures the
    // dialog, so the session must not outlive it.
    callbacks.ask = [this](const ParseQuestion &question) { return askBox(question); };
    return std::make_unique<DatabaseOutput>(databaseConnection(), databaseOptions(), callbacks);
}

void ParseDialog::on_cbCreateIndexes_stateChanged(int state)
{
    Q_UNUSED(state)
    updateUi();
}
