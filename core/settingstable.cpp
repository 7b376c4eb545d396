/*
 * Describes the settings keys in a table of rows and reads and writes them by name. A typical
 * getter passes its key string to read(), which searches the table for the row, asks QSettings for
 * the value with that row's read default, and leaves the conversion to the getter. entries()
 * builds the table anew at each call and returns it by value. The row order matters twice: key()
 * uses the enum's value as a row index, and entry() returns the first row that matches. Writes go
 * to DSettings without a look at the table.
 */
#include "core/settingstable.h"

#include "core/dsettings.h"

#include <QDir>

namespace {

// Uses the platform's separator, a backslash on Windows and a slash elsewhere, so the default
// paths differ between systems.
QString profilePath(const QString &fileName)
{
    return QStringLiteral("profiles") + QDir::separator() + fileName;
}

// Three records of three strings each, read by position: title, profile file, and patterns joined
// by semicolons, as in "*.bdf;*.dat;*.nas".
QVariant defaultProfiles()
{
    return QVariantList {
        QStringList {QStringLiteral("F06 default"), profilePath(QStringLiteral("defaultF06.csv")),
                     QStringLiteral("*.f06")},
        QStringList {QStringLiteral("F04 default"), profilePath(QStringLiteral("defaultF04.csv")),
                     QStringLiteral("*.f04")},
        QStringList {QStringLiteral("BDF default"), profilePath(QStringLiteral("defaultBDF.csv")),
                     QStringLiteral("*.bdf;*.dat;*.nas")},
    };
}

// Indexed by ViewToggle, so the order must follow that enum. The names also feed the toggle rows
// in entries() and, with a suffix, the names of the view defaults.
const char *const viewToggleKeys[] = {"view/syntaxHighlight", "view/gridLines",   "view/currentLineHighlight",
                                      "view/lineNumbers",     "view/formatMarks", "view/lineWrap"};

} // namespace

// The order of the rows is part of the contract with key(): a row inserted in the middle moves the
// later ones down by one, and their Key values would then give a neighbour's name unless the enum
// gets a value at the same place.
QVector<SettingsTable::Entry> SettingsTable::entries()
{
    // An invalid QVariant marks a default that isn't there, which keeps it apart from a real
    // default of 0 or false.
    const QVariant none;
    const QMetaType::Type Bool = QMetaType::Bool, Int = QMetaType::Int, String = QMetaType::QString,
                          List = QMetaType::QStringList, Color = QMetaType::QColor, Bytes = QMetaType::QByteArray,
                          Rows = QMetaType::QVariantList;
    // The options dialog's rows come first and take indexes 0 to 29, from the Nastran version to
    // the contents profiles. Where two defaults stand side by side, the first is for reads:
    // editor/tabStop has 8 in both places, while search/maxLength has none for reads, so a missing
    // one reads 0 and not 2047.
    QVector<Entry> table {
        {"rezave/nastranVersion", String, none, QStringLiteral("NX Nastran 10"), General, "CardLibrary, OptionsDialog"},
        {"rezave/libraryPath", String, QStringLiteral("./libraries"), QStringLiteral("./libraries"), General,
         "CardLibrary, OptionsDialog"},
        {"rezave/fileFilterModel", List, none, QStringList {"*.bdf", "*.dat", "*.nas"}, General,
         "DFile, DUtilities, ScopeBox, OptionsDialog"},
        {"rezave/fileFilterResult", List, none, QStringList {"*.f04*", "*.f06*", "*.pch*"}, General,
         "DFile, DUtilities, ScopeBox, OptionsDialog"},
        {"rezave/recentFileCount", Int, none, 20, General, "MainWindow, OptionsDialog"},
        {"rezave/tagStr", String, none, QStringLiteral("$#cv"), General, "Editor, DUtilities, OptionsDialog"},
        {"rezave/theme", Int, 0, 0, General, "Theme, Editor, CardDocument, DHighlighter, DModel, OptionsDialog"},
        {"rezave/checkUpdate", Bool, false, false, General, "MainWindow, OptionsDialog"},
        {"file/saveMode", Int, none, 1, File, "SafeSave, OptionsDialog"},
        {"file/lineEndings", Int, none, 0, File, "DFile, OptionsDialog"},
        {"file/encoding", Int, none, 106, File, "DFile, OptionsDialog"},
        {"file/unicodeBom", Int, none, 0, File, "DFile, OptionsDialog"},
        {"file/cleanWhitespace", Bool, none, false, File, "MdiSubWindow, OptionsDialog"},
        {"file/ensureNewlineAtEnd", Bool, none, false, File, "MdiSubWindow, OptionsDialog"},
        {"editor/tabBehavior", Int, none, 1, Editor, "Editor, OptionsDialog"},
        {"editor/tabStop", Int, 8, 8, Editor, "DUtilities, Editor, OptionsDialog"},
        {"view/syntaxHighlightDefault", Int, none, 3, View, "MdiArea, OptionsDialog"},
        {"view/lineNumbersDefault", Int, none, 0, View, "MdiArea, OptionsDialog"},
        {"view/gridLinesDefault", Int, none, 3, View, "MdiArea, OptionsDialog"},
        {"view/formatMarksDefault", Int, none, 0, View, "MdiArea, OptionsDialog"},
        {"view/currentLineHighlightDefault", Int, none, 0, View, "MdiArea, OptionsDialog"},
        {"view/lineWrapDefault", Int, none, 1, View, "MdiArea, OptionsDialog"},
        {"view/currentLineShading", Color, none, QColor(Qt::yellow).lighter(160), View, "Editor, OptionsDialog"},
        {"search/findColor", Color, none, QColor(Qt::green).lighter(180), Search, "SearchDialog, OptionsDialog"},
        {"search/replaceColor", Color, none, QColor(Qt::red).lighter(180), Search, "SearchDialog, OptionsDialog"},
        {"search/historyCount", Int, none, 20, Search,
         "SearchDialog, SearchHistory, ScopeBox, TableWidget, OptionsDialog"},
        {"search/persistOptions", Int, none, 1, Search, "SearchDialog, OptionsDialog"},
        {"search/maxLength", Int, none, 2047, Search, "SearchDialog, OptionsDialog"},
        {"search/resultsBuffer", Int, none, 10000, Search, "Output, OptionsDialog"},
        {"contents/profiles", Rows, none, defaultProfiles(), Contents, "ContentsViewer, OptionsDialog"},
    };
    // Adds the six toggles as rows 30 to 35 in the array's order, so the matching Key values must
    // follow ViewToggle's order too.
    for (const char *key : viewToggleKeys)
        table.append({key, Bool, none, none, NoPage, "MdiArea"});
    // These rows have no start default. Where a read default is given it covers a missing key:
    // search/optQuickFindAll reads true, mainWindowReset false. A closing true marks a row as a
    // group that also answers for the keys below its name.
    table += {
        {"recentFileList", List, none, none, NoPage, "MainWindow"},
        {"fileBrowserDirectory", String, none, none, NoPage, "FileBrowser"},
        {"mainWindowReset", Bool, false, none, NoPage, "MainWindow, Help"},
        {"mainWindowGeometry", Bytes, none, none, NoPage, "MainWindow"},
        {"mainWindowState", Bytes, none, none, NoPage, "MainWindow"},
        {"helpWindowGeometry", Bytes, none, none, NoPage, "Help"},
        {"helpWindowState", Bytes, none, none, NoPage, "Help"},
        {"pasteCardsFormat", Int, 0, none, NoPage, "MainWindow"},
        {"pasteCardsStrict", Bool, false, none, NoPage, "MainWindow"},
        {"search/optQuickFindAll", Bool, true, none, NoPage, "MainWindow"},
        {"search/history", List, none, none, NoPage, "SearchHistory, ScopeBox, TableWidget", true},
        {"search/favorites", List, none, none, NoPage, "SearchHistory", true},
        {"update", String, none, none, NoPage, "DWeb, MainWindow", true},
    };
    // The order within this list counts as well, since the eight names become rows 49 to 56.
    for (const char *key :
         {"search/optMatchCase", "search/optMatchWholeWords", "search/optIgnoreComments", "search/optRegularExpression",
          "search/optReverseDirection", "search/optWrapSearch", "search/optExtendSelection", "search/optOutputResults"})
        table.append({key, Bool, false, none, NoPage, "SearchDialog"});
    // Must stay ahead of the "syntax" group row below. entry() stops at the first match, and the
    // group would otherwise claim "syntax/optIgnoreWarnings" and hide its read default of false.
    table.append({"syntax/optIgnoreWarnings", Bool, false, none, NoPage, "SyntaxDialog"});
    // The tool dialogs' own groups.
    table += {
        {"batchSearch", String, none, none, NoPage, "BatchSearch", true},
        {"crossref", String, none, none, NoPage, "CrossReferenceDialog", true},
        {"debug", String, none, none, NoPage, "DebugDialog", true},
        {"consolidate", String, none, none, NoPage, "ConsolidateDialog", true},
        {"modify", String, none, none, NoPage, "ModifyDialog", true},
        {"process", String, none, none, NoPage, "ProcessDialog", true},
        {"templates", String, none, none, NoPage, "TemplateDialog", true},
        {"modelTree", String, none, none, NoPage, "ModelTreeExport", true},
        {"parse", String, none, none, NoPage, "ParseDialog, MainWindow", true},
        {"syntax", String, none, none, NoPage, "SyntaxDialog", true},
    };
    return table;
}

// Returns a copy, since the table searched is a temporary that is gone after the call.
std::optional<SettingsTable::Entry> SettingsTable::entry(const QString &key)
{
    // The range-for keeps the vector returned by entries() alive until the loop ends, so e stays
    // valid inside it.
    for (const Entry &e : entries()) {
        // The added slash keeps a group from claiming names that merely begin alike:
        // "update/address" belongs to "update", "updates" doesn't. Rows without the group flag
        // match by their exact name alone.
        if (e.key == key || (e.group && key.startsWith(e.key + QLatin1Char('/'))))
            return e;
    }
    return std::nullopt;
}

QString SettingsTable::key(Key key)
{
    // The enum value is the row index, so 0 gives "rezave/nastranVersion" and 30
    // "view/syntaxHighlight".
    return entries().at(int(key)).key;
}

QString SettingsTable::groupPrefix(Group group)
{
    // Indexed by Group, whose order isn't the table's: "syntax" stands sixth here but last among
    // the rows. A name here must equal its row's name, or entry() won't find the keys built from
    // it.
    static const char *const groups[]
        = {"search/history", "search/favorites", "batchSearch", "crossref",  "debug",   "syntax",
           "consolidate",    "modify",           "templates",   "modelTree", "process", "parse"};
    return QLatin1String(groups[int(group)]) + QLatin1Char('/');
}

QString SettingsTable::groupKey(Group group, const QString &name)
{
    return groupPrefix(group) + name;
}

// Accepts a full name or a key below a group. In the second case the row found is the group's, so
// the value is still fetched under the key passed in and not under the row's name.
QVariant SettingsTable::read(const QSettings &settings, const QString &key)
{
    const std::optional<Entry> e = entry(key);
    // Stops a debug build at a name the table doesn't know. Release builds drop the check and go
    // on to read the key without a default.
    Q_ASSERT_X(e, "SettingsTable::read", qPrintable(key));
    // Testing e first keeps an empty optional from being dereferenced. Without a default a missing
    // key gives an invalid QVariant, which the getters convert to 0, false or an empty value.
    return e && e->readDefault.isValid() ? settings.value(key, e->readDefault) : settings.value(key);
}

QVariant SettingsTable::read(const QString &key)
{
    // The temporary DSettings lasts until the return expression is done, long enough for the read
    // it is passed to.
    return read(DSettings(), key);
}

void SettingsTable::write(const QString &key, const QVariant &value)
{
    // Takes any name, known to the table or not; a misspelt key is stored here without notice and
    // first trips the check in read().
    DSettings().setValue(key, value);
}

bool SettingsTable::isDarkTheme(int theme)
{
    // Theme 2 is still a light one and 3 is dark; a missing theme reads 0 and so counts as light.
    return theme > 2;
}

bool SettingsTable::isDarkTheme()
{
    return isDarkTheme(theme());
}

QString SettingsTable::viewToggleKey(ViewToggle toggle)
{
    return QString::fromLatin1(viewToggleKeys[toggle]);
}

QString SettingsTable::viewDefaultKey(ViewToggle toggle)
{
    // Built from the toggle's name, "view/gridLines" becoming "view/gridLinesDefault". The rows
    // for the defaults must keep to this pattern, or viewDefault() would ask for a key without a
    // row.
    return viewToggleKey(toggle) + QStringLiteral("Default");
}

bool SettingsTable::viewToggle(ViewToggle toggle)
{
    return read(viewToggleKey(toggle)).toBool();
}

void SettingsTable::setViewToggle(ViewToggle toggle, bool on)
{
    write(viewToggleKey(toggle), on);
}

int SettingsTable::viewDefault(ViewToggle toggle)
{
    // Kept as a number and not cut down to a bool, because the start defaults include 3 as well as
    // 0 and 1.
    return read(viewDefaultKey(toggle)).toInt();
}

QString SettingsTable::nastranVersion()
{
    return read(QStringLiteral("rezave/nastranVersion")).toString();
}

QString SettingsTable::libraryPath()
{
    return read(QStringLiteral("rezave/libraryPath")).toString();
}

QStringList SettingsTable::fileFilterModel()
{
    // Opens a DSettings for this one value; callers with a settings object at hand can pass it to
    // the overload and read several values from it.
    return fileFilterModel(DSettings());
}

QStringList SettingsTable::fileFilterModel(const QSettings &settings)
{
    return read(settings, QStringLiteral("rezave/fileFilterModel")).toStringList();
}

QStringList SettingsTable::fileFilterResult()
{
    return fileFilterResult(DSettings());
}

QStringList SettingsTable::fileFilterResult(const QSettings &settings)
{
    return read(settings, QStringLiteral("rezave/fileFilterResult")).toStringList();
}

int SettingsTable::recentFileCount()
{
    return read(QStringLiteral("rezave/recentFileCount")).toInt();
}

QString SettingsTable::tagString()
{
    return read(QStringLiteral("rezave/tagStr")).toString();
}

int SettingsTable::theme()
{
    return read(QStringLiteral("rezave/theme")).toInt();
}

bool SettingsTable::checkUpdate()
{
    return read(QStringLiteral("rezave/checkUpdate")).toBool();
}

void SettingsTable::setCheckUpdate(bool on)
{
    write(QStringLiteral("rezave/checkUpdate"), on);
}

int SettingsTable::saveMode()
{
    return read(QStringLiteral("file/saveMode")).toInt();
}

int SettingsTable::lineEndings()
{
    return lineEndings(DSettings());
}

int SettingsTable::lineEndings(const QSettings &settings)
{
    return read(settings, QStringLiteral("file/lineEndings")).toInt();
}

int SettingsTable::encodingMib()
{
    return encodingMib(DSettings());
}

int SettingsTable::encodingMib(const QSettings &settings)
{
    return read(settings, QStringLiteral("file/encoding")).toInt();
}

int SettingsTable::unicodeBom()
{
    return unicodeBom(DSettings());
}

int SettingsTable::unicodeBom(const QSettings &settings)
{
    return read(settings, QStringLiteral("file/unicodeBom")).toInt();
}

bool SettingsTable::cleanWhitespace()
{
    return read(QStringLiteral("file/cleanWhitespace")).toBool();
}

bool SettingsTable::ensureNewlineAtEnd()
{
    return read(QStringLiteral("file/ensureNewlineAtEnd")).toBool();
}

int SettingsTable::tabBehavior()
{
    return read(QStringLiteral("editor/tabBehavior")).toInt();
}

int SettingsTable::tabStop()
{
    return read(QStringLiteral("editor/tabStop")).toInt();
}

QColor SettingsTable::currentLineShading()
{
    // The colour rows have no read default, so a missing key gives an invalid QColor, which
    // isValid() tells apart from a stored one.
    return read(QStringLiteral("view/currentLineShading")).value<QColor>();
}

int SettingsTable::historyCount()
{
    return read(QStringLiteral("search/historyCount")).toInt();
}

int SettingsTable::historyLimit()
{
    // Asks QSettings directly because a missing key must count as 1 here, while historyCount()
    // gives 0 for it. qMax lifts a stored 0 or negative number to 1 and leaves 20 as it is.
    return qMax(1, DSettings().value(QStringLiteral("search/historyCount"), 1).toInt());
}

QColor SettingsTable::findColor()
{
    return read(QStringLiteral("search/findColor")).value<QColor>();
}

QColor SettingsTable::replaceColor()
{
    return read(QStringLiteral("search/replaceColor")).value<QColor>();
}

bool SettingsTable::persistOptions()
{
    // The row's type is Int, so the number is reduced to on or off: 0 reads false and 1 true.
    return read(QStringLiteral("search/persistOptions")).toBool();
}

int SettingsTable::maxLength()
{
    return read(QStringLiteral("search/maxLength")).toInt();
}

int SettingsTable::resultsBuffer()
{
    return read(QStringLiteral("search/resultsBuffer")).toInt();
}

QStringList SettingsTable::recentFileList()
{
    return read(QStringLiteral("recentFileList")).toStringList();
}

void SettingsTable::setRecentFileList(const QStringList &list)
{
    write(QStringLiteral("recentFileList"), list);
}

QString SettingsTable::fileBrowserDirectory()
{
    return read(QStringLiteral("fileBrowserDirectory")).toString();
}

void SettingsTable::setFileBrowserDirectory(const QString &folder)
{
    write(QStringLiteral("fileBrowserDirectory"), folder);
}

bool SettingsTable::mainWindowReset()
{
    return read(QStringLiteral("mainWindowReset")).toBool();
}

void SettingsTable::setMainWindowReset(bool on)
{
    write(QStringLiteral("mainWindowReset"), on);
}

QByteArray SettingsTable::mainWindowGeometry()
{
    return read(QStringLiteral("mainWindowGeometry")).toByteArray();
}

QByteArray SettingsTable::mainWindowState()
{
    return read(QStringLiteral("mainWindowState")).toByteArray();
}

void SettingsTable::setMainWindowLayout(const QByteArray &geometry, const QByteArray &state)
{
    DSettings settings;
    // While a reset is flagged the layout passed in is dropped and the stored one stays unchanged.
    // The flag remains set, as clearing it is left to setMainWindowReset().
    if (read(settings, QStringLiteral("mainWindowReset")).toBool())
        return;
    settings.setValue(QStringLiteral("mainWindowGeometry"), geometry);
    settings.setValue(QStringLiteral("mainWindowState"), state);
}

QByteArray SettingsTable::helpWindowGeometry()
{
    return read(QStringLiteral("helpWindowGeometry")).toByteArray();
}

QByteArray SettingsTable::helpWindowState()
{
    return read(QStringLiteral("helpWindowState")).toByteArray();
}

void SettingsTable::setHelpWindowLayout(const QByteArray &geometry, const QByteArray &state)
{
    DSettings settings;
    // Looks at the main window's flag on purpose: one reset holds back the layouts of both
    // windows.
    if (read(settings, QStringLiteral("mainWindowReset")).toBool())
        return;
    settings.setValue(QStringLiteral("helpWindowGeometry"), geometry);
    settings.setValue(QStringLiteral("helpWindowState"), state);
}

int SettingsTable::pasteCardsFormat()
{
    return read(QStringLiteral("pasteCardsFormat")).toInt();
}

bool SettingsTable::pasteCardsStrict()
{
    return read(QStringLiteral("pasteCardsStrict")).toBool();
}

void SettingsTable::setPasteCards(int format, bool strict)
{
    // One settings object takes both writes, where two calls of write() would each create their
    // own.
    DSettings settings;
    settings.setValue(QStringLiteral("pasteCardsFormat"), format);
    settings.setValue(QStringLiteral("pasteCardsStrict"), strict);
}

bool SettingsTable::quickFindAll()
{
    return read(QStringLiteral("search/optQuickFindAll")).toBool();
}

void SettingsTable::setQuickFindAll(bool on)
{
    write(QStringLiteral("search/optQuickFindAll"), on);
}

QString SettingsTable::updateSetting(const QString &name, const QString &fallback)
{
    // The "update" row has no default to offer for single names, so the caller's fallback is
    // handed to QSettings in its place. A key stored as an empty string doesn't trigger the
    // fallback.
    return DSettings().value(QStringLiteral("update/") + name, fallback).toString();
}

void SettingsTable::setUpdateSetting(const QString &name, const QString &value)
{
    // The name is appended as given, so "address" is stored as "update/address", the same key
    // updateSetting() reads.
    write(QStringLiteral("update/") + name, value);
}
