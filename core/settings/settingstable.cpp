/*
 * Holds one table that describes the program's settings keys and turns typed reads and writes into
 * QSettings calls through it. A getter passes a Key to read(), which finds the row, asks QSettings
 * for the row's name with its read default, and hands back a QVariant for the getter to convert.
 * The table is built at first use and constant afterwards; the values themselves stay in
 * QSettings. Lookups by name, for a key or the group holding it, use a hash of the same rows.
 * historyLimit and updateSetting take just the name from the table and bring their own default.
 */
#include "core/settings/settingstable.h"

#include "core/settings/dsettings.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <array>

namespace {

// The separator is the platform's own, so the path is "profiles\defaultF06.csv" on Windows and
// "profiles/defaultF06.csv" elsewhere.
QString profilePath(const QString &fileName)
{
    return QStringLiteral("profiles") + QDir::separator() + fileName;
}

// Each record is a list of three strings whose positions carry the meaning: title, profile file,
// and file patterns joined by semicolons. The outer QVariantList matches the Records type given in
// the profiles row.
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

using Entry = SettingsTable::Entry;
using K = SettingsTable::Key;
using G = SettingsTable::Group;

// The table's rows, with the row of every key and group and of every name.
class Rows
{
public:
    Rows();

    // The row numbers in the members below are indexes into this vector, so rows are appended and
    // not moved or removed.
    QVector<Entry> entries;
    // Indexed by the enum's integer value; -1 stands for a value that has no row yet.
    std::array<int, SettingsTable::keyCount> keyRows;
    std::array<int, SettingsTable::groupCount> groupRows;
    // Holds group names as well as key names, since both are the name of a row.
    QHash<QString, int> nameRows;

private:
    // These overloads turn the scoped enums into plain ints for the common add(), with -1 for the
    // side a row doesn't have.
    void add(K key, const Entry &entry) { add(int(key), -1, entry); }
    void add(G group, const Entry &entry) { add(-1, int(group), entry); }
    void add(K key, G group, const Entry &entry) { add(int(key), int(group), entry); }
    void add(int key, int group, const Entry &entry);
};

// Each add() call appends one row, so the order of the calls is the table order that entries()
// hands out. The initialisers follow Entry's constructor: name, type, read default, start default,
// page, readers and the optional group flag. For rezave/recentFileCount the read default is none
// and the start default 20, so a missing key reads 0 and not 20.
Rows::Rows()
{
    // std::array leaves its ints uninitialised, so both maps are filled before the first add();
    // the checks at the end search for any -1 left in them.
    keyRows.fill(-1);
    groupRows.fill(-1);
    using S = SettingsTable;
    // An invalid QVariant, which read() takes as "no default"; a default of 0 or false is valid
    // and is passed on.
    const QVariant none;
    const QMetaType::Type Bool = QMetaType::Bool, Int = QMetaType::Int, String = QMetaType::QString,
                          List = QMetaType::QStringList, Color = QMetaType::QColor, Bytes = QMetaType::QByteArray,
                          Records = QMetaType::QVariantList;
    // Names the last argument at the calls below; rows that leave it out take Entry's default,
    // false.
    const bool group = true;

    // The options dialog's pages, in the order it writes them.
    add(K::NastranVersion,
        {"rezave/nastranVersion", String, none, QStringLiteral("NX Nastran 10"), S::General,
         "CardLibrary, OptionsDialog"});
    add(K::LibraryPath,
        {"rezave/libraryPath", String, QStringLiteral("./libraries"), QStringLiteral("./libraries"), S::General,
         "CardLibrary, OptionsDialog"});
    add(K::FileFilterModel,
        {"rezave/fileFilterModel", List, none, QStringList {"*.bdf", "*.dat", "*.nas"}, S::General,
         "DFile, DUtilities, ScopeBox, OptionsDialog"});
    add(K::FileFilterResult,
        {"rezave/fileFilterResult", List, none, QStringList {"*.f04*", "*.f06*", "*.pch*"}, S::General,
         "DFile, DUtilities, ScopeBox, OptionsDialog"});
    add(K::RecentFileCount, {"rezave/recentFileCount", Int, none, 20, S::General, "MainWindow, OptionsDialog"});
    add(K::TagStr,
        {"rezave/tagStr", String, none, QStringLiteral("$#cv"), S::General, "Editor, DUtilities, OptionsDialog"});
    add(K::Theme,
        {"rezave/theme", Int, 0, 0, S::General, "Theme, Editor, CardDocument, DHighlighter, DModel, OptionsDialog"});
    add(K::CheckUpdate, {"rezave/checkUpdate", Bool, false, false, S::General, "MainWindow, OptionsDialog"});
    add(K::SaveMode, {"file/saveMode", Int, 1, 1, S::File, "FileWriter, OptionsDialog"});
    add(K::LineEndings, {"file/lineEndings", Int, none, 0, S::File, "DFile, OptionsDialog"});
    add(K::Encoding, {"file/encoding", Int, none, 106, S::File, "DFile, OptionsDialog"});
    add(K::UnicodeBom, {"file/unicodeBom", Int, none, 0, S::File, "DFile, OptionsDialog"});
    add(K::CleanWhitespace, {"file/cleanWhitespace", Bool, none, false, S::File, "MdiSubWindow, OptionsDialog"});
    add(K::EnsureNewlineAtEnd, {"file/ensureNewlineAtEnd", Bool, none, false, S::File, "MdiSubWindow, OptionsDialog"});
    add(K::TabBehavior, {"editor/tabBehavior", Int, none, 1, S::Editor, "Editor, OptionsDialog"});
    add(K::TabStop, {"editor/tabStop", Int, 8, 8, S::Editor, "DUtilities, Editor, OptionsDialog"});
    add(K::SyntaxHighlightDefault, {"view/syntaxHighlightDefault", Int, none, 3, S::View, "MdiArea, OptionsDialog"});
    add(K::LineNumbersDefault, {"view/lineNumbersDefault", Int, none, 0, S::View, "MdiArea, OptionsDialog"});
    add(K::GridLinesDefault, {"view/gridLinesDefault", Int, none, 3, S::View, "MdiArea, OptionsDialog"});
    add(K::FormatMarksDefault, {"view/formatMarksDefault", Int, none, 0, S::View, "MdiArea, OptionsDialog"});
    add(K::CurrentLineHighlightDefault,
        {"view/currentLineHighlightDefault", Int, none, 0, S::View, "MdiArea, OptionsDialog"});
    add(K::LineWrapDefault, {"view/lineWrapDefault", Int, none, 1, S::View, "MdiArea, OptionsDialog"});
    // lighter(160) scales the HSV value by 1.6. Yellow is already at full value, so Qt takes the
    // excess off the saturation, which drops from 100% to 40% and gives about RGB 255, 255, 153.
    add(K::CurrentLineShading,
        {"view/currentLineShading", Color, none, QColor(Qt::yellow).lighter(160), S::View, "Editor, OptionsDialog"});
    // By the same rule a factor of 180 leaves 20% saturation, here about RGB 204, 255, 204.
    add(K::FindColor,
        {"search/findColor", Color, none, QColor(Qt::green).lighter(180), S::Search, "SearchDialog, OptionsDialog"});
    add(K::ReplaceColor,
        {"search/replaceColor", Color, none, QColor(Qt::red).lighter(180), S::Search, "SearchDialog, OptionsDialog"});
    add(K::HistoryCount,
        {"search/historyCount", Int, none, 20, S::Search,
         "SearchDialog, SearchHistory, ScopeBox, TableWidget, OptionsDialog"});
    // Stored as a number but read through toBool(), so 1 counts as on and 0 as off.
    add(K::PersistOptions, {"search/persistOptions", Int, none, 1, S::Search, "SearchDialog, OptionsDialog"});
    add(K::MaxLength, {"search/maxLength", Int, none, 2047, S::Search, "SearchDialog, OptionsDialog"});
    add(K::ResultsBuffer, {"search/resultsBuffer", Int, none, 10000, S::Search, "Output, OptionsDialog"});
    add(K::Profiles,
        {"contents/profiles", Records, none, defaultProfiles(), S::Contents, "ContentsViewer, OptionsDialog"});

    // Kept outside the dialog.
    add(K::SyntaxHighlight, {"view/syntaxHighlight", Bool, none, none, S::NoPage, "MdiArea"});
    // The view toggles carry neither default; the integer rows ending in "Default" are separate
    // keys.
    add(K::GridLines, {"view/gridLines", Bool, none, none, S::NoPage, "MdiArea"});
    add(K::CurrentLineHighlight, {"view/currentLineHighlight", Bool, none, none, S::NoPage, "MdiArea"});
    add(K::LineNumbers, {"view/lineNumbers", Bool, none, none, S::NoPage, "MdiArea"});
    add(K::FormatMarks, {"view/formatMarks", Bool, none, none, S::NoPage, "MdiArea"});
    add(K::LineWrap, {"view/lineWrap", Bool, none, none, S::NoPage, "MdiArea"});
    add(K::RecentFileList, {"recentFileList", List, none, none, S::NoPage, "MainWindow"});
    add(K::FileBrowserDirectory, {"fileBrowserDirectory", String, none, none, S::NoPage, "FileBrowser"});
    add(K::MainWindowReset, {"mainWindowReset", Bool, false, none, S::NoPage, "MainWindow, Help"});
    add(K::MainWindowGeometry, {"mainWindowGeometry", Bytes, none, none, S::NoPage, "MainWindow"});
    add(K::MainWindowState, {"mainWindowState", Bytes, none, none, S::NoPage, "MainWindow"});
    add(K::HelpWindowGeometry, {"helpWindowGeometry", Bytes, none, none, S::NoPage, "Help"});
    add(K::HelpWindowState, {"helpWindowState", Bytes, none, none, S::NoPage, "Help"});
    add(K::PasteCardsFormat, {"pasteCardsFormat", Int, 0, none, S::NoPage, "MainWindow"});
    add(K::PasteCardsStrict, {"pasteCardsStrict", Bool, false, none, S::NoPage, "MainWindow"});
    // A missing key reads true here, unlike the other Bool rows with a read default, which fall
    // back to false.
    add(K::QuickFindAll, {"search/optQuickFindAll", Bool, true, none, S::NoPage, "MainWindow"});
    // Entered under a Key and a Group at once: one row, with both maps pointing at it.
    add(K::SearchHistory, G::SearchHistory,
        {"search/history", List, none, none, S::NoPage, "SearchHistory, ScopeBox, TableWidget", group});
    add(K::SearchFavorites, G::SearchFavorites,
        {"search/favorites", List, none, none, S::NoPage, "SearchHistory", group});
    // This group has no Group value, so groupPrefix() can't build its keys; updateKey() does it
    // from the Key.
    add(K::Update, {"update", String, none, none, S::NoPage, "DWeb, MainWindow", group});
    add(K::MatchCase, {"search/optMatchCase", Bool, false, none, S::NoPage, "SearchDialog"});
    add(K::MatchWholeWords, {"search/optMatchWholeWords", Bool, false, none, S::NoPage, "SearchDialog"});
    add(K::IgnoreComments, {"search/optIgnoreComments", Bool, false, none, S::NoPage, "SearchDialog"});
    add(K::RegularExpression, {"search/optRegularExpression", Bool, false, none, S::NoPage, "SearchDialog"});
    add(K::ReverseDirection, {"search/optReverseDirection", Bool, false, none, S::NoPage, "SearchDialog"});
    add(K::WrapSearch, {"search/optWrapSearch", Bool, false, none, S::NoPage, "SearchDialog"});
    add(K::ExtendSelection, {"search/optExtendSelection", Bool, false, none, S::NoPage, "SearchDialog"});
    add(K::OutputResults, {"search/optOutputResults", Bool, false, none, S::NoPage, "SearchDialog"});
    // Lies under the "syntax" group but has a row of its own; entry() tries the exact name first
    // and so finds this row, not the group's.
    add(K::IgnoreWarnings, {"syntax/optIgnoreWarnings", Bool, false, none, S::NoPage, "SyntaxDialog"});

    // The tool dialogs' own groups.
    add(G::BatchSearch, {"batchSearch", String, none, none, S::NoPage, "BatchSearch", group});
    // Rows without a Key are out of reach of read() and write() and are addressed through
    // groupPrefix() and groupKey(). Their order may differ from the Group enum's, because
    // groupRows records the row of each value.
    add(G::CrossReference, {"crossref", String, none, none, S::NoPage, "CrossReferenceDialog", group});
    add(G::Debug, {"debug", String, none, none, S::NoPage, "DebugDialog", group});
    add(G::Consolidate, {"consolidate", String, none, none, S::NoPage, "ConsolidateDialog", group});
    add(G::Modify, {"modify", String, none, none, S::NoPage, "ModifyDialog", group});
    add(G::Process, {"process", String, none, none, S::NoPage, "ProcessDialog", group});
    add(G::Templates, {"templates", String, none, none, S::NoPage, "TemplateDialog", group});
    add(G::ModelTree, {"modelTree", String, none, none, S::NoPage, "ModelTreeExport", group});
    add(G::Parse, {"parse", String, none, none, S::NoPage, "ParseDialog, MainWindow", group});
    add(G::Syntax, {"syntax", String, none, none, S::NoPage, "SyntaxDialog", group});

    // A -1 left over means an enum value was declared without a row, and looking it up would index
    // the vector with -1. Q_ASSERT does nothing in release builds, so a forgotten row shows up
    // here in debug builds.
    Q_ASSERT(std::find(keyRows.cbegin(), keyRows.cend(), -1) == keyRows.cend());
    Q_ASSERT(std::find(groupRows.cbegin(), groupRows.cend(), -1) == groupRows.cend());
}

// Records the new row's number in the maps that apply, then appends it. The first call, for
// K::NastranVersion, finds no entries, so 0 goes into keyRows[0] and under the name in nameRows.
void Rows::add(int key, int group, const Entry &entry)
{
    // Taken before the append, when the size equals the index the new entry will get.
    const int row = entries.size();
    // A repeated name would overwrite the earlier row number in the hash and leave the first row
    // unreachable by name.
    Q_ASSERT(!nameRows.contains(entry.key));
    // A row filed under a Group needs its flag set, or entry() wouldn't match the keys below it.
    Q_ASSERT(group < 0 || entry.group);
    if (key >= 0)
        keyRows.at(size_t(key)) = row;
    if (group >= 0)
        groupRows.at(size_t(group)) = row;
    nameRows.insert(entry.key, row);
    entries.append(entry);
}

// A function-local static is initialised once even if several threads arrive together, and at the
// first call rather than at program start. The Rows constructor must not use the SettingsTable
// lookups, since entering this initialisation again from within itself is undefined behaviour.
const Rows &rows()
{
    static const Rows table;
    return table;
}

// The keys of the view toggles and of their defaults, in the order of SettingsTable::ViewToggle.
const K viewToggleKeys[]
    = {K::SyntaxHighlight, K::GridLines, K::CurrentLineHighlight, K::LineNumbers, K::FormatMarks, K::LineWrap};
// Key lists the defaults in another order (line numbers before grid lines), so a toggle's Key
// can't be computed by adding an offset.
const K viewDefaultKeys[] = {K::SyntaxHighlightDefault, K::GridLinesDefault,   K::CurrentLineHighlightDefault,
                             K::LineNumbersDefault,     K::FormatMarksDefault, K::LineWrapDefault};

// A key of the "update" group.
QString updateKey(const QString &name)
{
    return SettingsTable::key(K::Update) + QLatin1Char('/') + name;
}

} // namespace

const QVector<SettingsTable::Entry> &SettingsTable::entries()
{
    return rows().entries;
}

// Tries the full name, then ever shorter parents, so the nearest group wins. For "update/a/b"
// neither the name nor "update/a" is a row, but "update" is a flagged group and its entry is
// returned. "file/other" ends without a match, because "file" has no row.
std::optional<SettingsTable::Entry> SettingsTable::entry(const QString &key)
{
    const Rows &table = rows();
    if (const auto exact = table.nameRows.constFind(key); exact != table.nameRows.cend())
        return table.entries.at(*exact);
    // The groups hold every key below "<group>/".
    for (int slash = key.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = key.lastIndexOf(QLatin1Char('/'), slash - 1)) {
        // The loop body runs while slash is above 0, so the next search never starts from -1,
        // which lastIndexOf() takes as the last character.
        const auto holder = table.nameRows.constFind(key.left(slash));
        if (holder != table.nameRows.cend() && table.entries.at(*holder).group)
            return table.entries.at(*holder);
    }
    return std::nullopt;
}

// Two index steps: Key to row number, row number to entry. The reference stays valid because the
// table lasts until the program ends and isn't changed once built.
const SettingsTable::Entry &SettingsTable::row(Key key)
{
    const Rows &table = rows();
    return table.entries.at(table.keyRows.at(size_t(key)));
}

QString SettingsTable::key(Key key)
{
    return row(key).key;
}

// Group::CrossReference gives "crossref/": the text comes from the row, not from the enum's
// spelling.
QString SettingsTable::groupPrefix(Group group)
{
    const Rows &table = rows();
    return table.entries.at(table.groupRows.at(size_t(group))).key + QLatin1Char('/');
}

QString SettingsTable::groupKey(Group group, const QString &name)
{
    return groupPrefix(group) + name;
}

QVariant SettingsTable::read(const QSettings &settings, Key key)
{
    const Entry &e = row(key);
    // A missing key without a read default comes back as an invalid QVariant, which the getters
    // turn into 0, false, something empty or an invalid colour. The start default plays no part: a
    // missing editor/tabStop reads 8 through its read default, while a missing search/maxLength
    // reads 0, not 2047.
    return e.readDefault.isValid() ? settings.value(e.key, e.readDefault) : settings.value(e.key);
}

QVariant SettingsTable::read(Key key)
{
    // The temporary DSettings lives until the whole return expression is evaluated, so the
    // reference holds throughout the other read().
    return read(DSettings(), key);
}

void SettingsTable::write(Key key, const QVariant &value)
{
    // The class name is needed because the parameter key hides the method of the same name.
    DSettings().setValue(SettingsTable::key(key), value);
}

bool SettingsTable::isDarkTheme(int theme)
{
    return theme > 2;
}

bool SettingsTable::isDarkTheme()
{
    return isDarkTheme(theme());
}

QString SettingsTable::viewToggleKey(ViewToggle toggle)
{
    // The enum value is the index, with no range check: GridLines is 1 and gives "view/gridLines".
    // A new toggle needs an element in both arrays.
    return key(viewToggleKeys[toggle]);
}

QString SettingsTable::viewDefaultKey(ViewToggle toggle)
{
    return key(viewDefaultKeys[toggle]);
}

int SettingsTable::viewDefault(ViewToggle toggle)
{
    // Returned as a number, since the start defaults go beyond 0 and 1, such as 3 for the grid
    // lines.
    return read(viewDefaultKeys[toggle]).toInt();
}

QString SettingsTable::nastranVersion()
{
    return read(K::NastranVersion).toString();
}

QString SettingsTable::libraryPath()
{
    return read(K::LibraryPath).toString();
}

QStringList SettingsTable::fileFilterModel()
{
    // The overload with a QSettings lets a caller take several values from one settings object;
    // this one opens its own.
    return fileFilterModel(DSettings());
}

QStringList SettingsTable::fileFilterModel(const QSettings &settings)
{
    return read(settings, K::FileFilterModel).toStringList();
}

QStringList SettingsTable::fileFilterResult()
{
    return fileFilterResult(DSettings());
}

QStringList SettingsTable::fileFilterResult(const QSettings &settings)
{
    return read(settings, K::FileFilterResult).toStringList();
}

int SettingsTable::recentFileCount()
{
    return read(K::RecentFileCount).toInt();
}

QString SettingsTable::tagString()
{
    return read(K::TagStr).toString();
}

int SettingsTable::theme()
{
    return read(K::Theme).toInt();
}

bool SettingsTable::checkUpdate()
{
    return read(K::CheckUpdate).toBool();
}

void SettingsTable::setCheckUpdate(bool on)
{
    write(K::CheckUpdate, on);
}

int SettingsTable::saveMode()
{
    return read(K::SaveMode).toInt();
}

int SettingsTable::lineEndings()
{
    return lineEndings(DSettings());
}

int SettingsTable::lineEndings(const QSettings &settings)
{
    return read(settings, K::LineEndings).toInt();
}

int SettingsTable::encodingMib()
{
    return encodingMib(DSettings());
}

int SettingsTable::encodingMib(const QSettings &settings)
{
    return read(settings, K::Encoding).toInt();
}

int SettingsTable::unicodeBom()
{
    return unicodeBom(DSettings());
}

int SettingsTable::unicodeBom(const QSettings &settings)
{
    return read(settings, K::UnicodeBom).toInt();
}

bool SettingsTable::cleanWhitespace()
{
    return read(K::CleanWhitespace).toBool();
}

bool SettingsTable::ensureNewlineAtEnd()
{
    return read(K::EnsureNewlineAtEnd).toBool();
}

int SettingsTable::tabBehavior()
{
    return read(K::TabBehavior).toInt();
}

int SettingsTable::tabStop()
{
    return read(K::TabStop).toInt();
}

QColor SettingsTable::currentLineShading()
{
    return read(K::CurrentLineShading).value<QColor>();
}

int SettingsTable::historyCount()
{
    return read(K::HistoryCount).toInt();
}

int SettingsTable::historyLimit()
{
    // Goes past read() to supply a default of 1, as the row has no read default. A stored 20 stays
    // 20, while a stored 0, a negative number or text that isn't a number ends up as 1.
    return qMax(1, DSettings().value(key(K::HistoryCount), 1).toInt());
}

QColor SettingsTable::findColor()
{
    return read(K::FindColor).value<QColor>();
}

QColor SettingsTable::replaceColor()
{
    return read(K::ReplaceColor).value<QColor>();
}

bool SettingsTable::persistOptions()
{
    return read(K::PersistOptions).toBool();
}

int SettingsTable::maxLength()
{
    return read(K::MaxLength).toInt();
}

int SettingsTable::resultsBuffer()
{
    return read(K::ResultsBuffer).toInt();
}

QStringList SettingsTable::recentFileList()
{
    return read(K::RecentFileList).toStringList();
}

void SettingsTable::setRecentFileList(const QStringList &list)
{
    write(K::RecentFileList, list);
}

QString SettingsTable::fileBrowserDirectory()
{
    return read(K::FileBrowserDirectory).toString();
}

void SettingsTable::setFileBrowserDirectory(const QString &folder)
{
    write(K::FileBrowserDirectory, folder);
}

bool SettingsTable::mainWindowReset()
{
    return read(K::MainWindowReset).toBool();
}

void SettingsTable::setMainWindowReset(bool on)
{
    write(K::MainWindowReset, on);
}

QByteArray SettingsTable::mainWindowGeometry()
{
    return read(K::MainWindowGeometry).toByteArray();
}

QByteArray SettingsTable::mainWindowState()
{
    return read(K::MainWindowState).toByteArray();
}

void SettingsTable::setMainWindowLayout(const QByteArray &geometry, const QByteArray &state)
{
    DSettings settings;
    // With the flag set, the stored layout stays as it is. The flag isn't cleared here, so later
    // calls are skipped too until setMainWindowReset(false).
    if (read(settings, K::MainWindowReset).toBool())
        return;
    settings.setValue(key(K::MainWindowGeometry), geometry);
    settings.setValue(key(K::MainWindowState), state);
}

QByteArray SettingsTable::helpWindowGeometry()
{
    return read(K::HelpWindowGeometry).toByteArray();
}

QByteArray SettingsTable::helpWindowState()
{
    return read(K::HelpWindowState).toByteArray();
}

void SettingsTable::setHelpWindowLayout(const QByteArray &geometry, const QByteArray &state)
{
    DSettings settings;
    // The main window's flag guards the help window's layout as well; the table has no separate
    // one for it.
    if (read(settings, K::MainWindowReset).toBool())
        return;
    settings.setValue(key(K::HelpWindowGeometry), geometry);
    settings.setValue(key(K::HelpWindowState), state);
}

int SettingsTable::pasteCardsFormat()
{
    return read(K::PasteCardsFormat).toInt();
}

bool SettingsTable::pasteCardsStrict()
{
    return read(K::PasteCardsStrict).toBool();
}

void SettingsTable::setPasteCards(int format, bool strict)
{
    DSettings settings;
    settings.setValue(key(K::PasteCardsFormat), format);
    settings.setValue(key(K::PasteCardsStrict), strict);
}

bool SettingsTable::quickFindAll()
{
    return read(K::QuickFindAll).toBool();
}

void SettingsTable::setQuickFindAll(bool on)
{
    write(K::QuickFindAll, on);
}

QString SettingsTable::updateSetting(const QString &name, const QString &fallback)
{
    // The group's row can't hold a default per name, so the caller's fallback goes to QSettings
    // directly. It applies when the key is missing; a stored empty string is returned as empty.
    return DSettings().value(updateKey(name), fallback).toString();
}

void SettingsTable::setUpdateSetting(const QString &name, const QString &value)
{
    DSettings().setValue(updateKey(name), value);
}
