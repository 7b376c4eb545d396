#ifndef SETTINGSTABLE_H
#define SETTINGSTABLE_H

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class QSettings;

// The names and defaults of every settings key the program reads, writes or removes, and typed
// getters over them. It holds no values: each getter reads through a DSettings of its own (or the
// one it is given), so it is safe on any thread and always sees the file as it is.
class SettingsTable
{
public:
    // The options page whose reset writes an entry; equal to OptionsDialog::OptionPage.
    enum Page { NoPage = 0, General = 1, File = 2, Editor = 4, View = 8, Search = 16, Contents = 32 };

    // The view toggles of the document area, each with a "<key>Default" entry on the View page.
    enum ViewToggle { SyntaxHighlight, GridLines, CurrentLineHighlight, LineNumbers, FormatMarks, LineWrap };

    // Every entry, in table order.
    enum class Key {
        NastranVersion,
        LibraryPath,
        FileFilterModel,
        FileFilterResult,
        RecentFileCount,
        TagStr,
        Theme,
        CheckUpdate,
        SaveMode,
        LineEndings,
        Encoding,
        UnicodeBom,
        CleanWhitespace,
        EnsureNewlineAtEnd,
        TabBehavior,
        TabStop,
        SyntaxHighlightDefault,
        LineNumbersDefault,
        GridLinesDefault,
        FormatMarksDefault,
        CurrentLineHighlightDefault,
        LineWrapDefault,
        CurrentLineShading,
        FindColor,
        ReplaceColor,
        HistoryCount,
        PersistOptions,
        MaxLength,
        ResultsBuffer,
        Profiles,
        SyntaxHighlight,
        GridLines,
        CurrentLineHighlight,
        LineNumbers,
        FormatMarks,
        LineWrap,
        RecentFileList,
        FileBrowserDirectory,
        MainWindowReset,
        MainWindowGeometry,
        MainWindowState,
        HelpWindowGeometry,
        HelpWindowState,
        PasteCardsFormat,
        PasteCardsStrict,
        QuickFindAll,
        SearchHistory,
        SearchFavorites,
        Update,
        MatchCase,
        MatchWholeWords,
        IgnoreComments,
        RegularExpression,
        ReverseDirection,
        WrapSearch,
        ExtendSelection,
        OutputResults,
        IgnoreWarnings,
    };
    // The number of keys: one more than the last one above.
    static constexpr int keyCount = int(Key::IgnoreWarnings) + 1;

    struct Entry
    {
        Entry() = default;
        Entry(const QString &key, QMetaType::Type type, const QVariant &readDefault, const QVariant &startDefault,
              int page, const QString &readers, bool group = false)
            : key(key),
              type(type),
              readDefault(readDefault),
              startDefault(startDefault),
              page(page),
              readers(readers),
              group(group)
        {
        }

        QString key;
        QMetaType::Type type = QMetaType::UnknownType;
        // Invalid: the reader passes no default (a missing key reads 0, false or empty).
        QVariant readDefault;
        // Invalid: the options dialog writes nothing for the key at start-up.
        QVariant startDefault;
        int page = NoPage;
        // The classes that read the key.
        QString readers;
        // The key names a group: every key below "<key>/" belongs to the entry.
        bool group = false;
    };

    // The groups whose keys their owners name: "<group>/<name>".
    enum class Group {
        SearchHistory,
        SearchFavorites,
        BatchSearch,
        CrossReference,
        Debug,
        Syntax,
        Consolidate,
        Modify,
        Templates,
        ModelTree,
        Process,
        Parse,
    };
    // The number of groups: one more than the last one above.
    static constexpr int groupCount = int(Group::Parse) + 1;

    // In table order: the options dialog's keys in the order it writes them, then the others.
    // Built once; every key and group names its own row.
    static const QVector<Entry> &entries();
    // The entry of a key, or of the group holding it; none for an unknown key.
    static std::optional<Entry> entry(const QString &key);
    static QString key(Key key);
    // "<group>/", and "<group>/<name>", with the group's name from its row.
    static QString groupPrefix(Group group);
    static QString groupKey(Group group, const QString &name);

    // Themes above 2 are the dark ones.
    static bool isDarkTheme(int theme);
    static bool isDarkTheme();

    static QString viewToggleKey(ViewToggle toggle);
    static QString viewDefaultKey(ViewToggle toggle);
    static int viewDefault(ViewToggle toggle);

    // General page.
    static QString nastranVersion();
    static QString libraryPath();
    static QStringList fileFilterModel();
    static QStringList fileFilterModel(const QSettings &settings);
    static QStringList fileFilterResult();
    static QStringList fileFilterResult(const QSettings &settings);
    static int recentFileCount();
    static QString tagString();
    static int theme();
    static bool checkUpdate();
    static void setCheckUpdate(bool on);

    // File page.
    static int saveMode();
    static int lineEndings();
    static int lineEndings(const QSettings &settings);
    static int encodingMib();
    static int encodingMib(const QSettings &settings);
    static int unicodeBom();
    static int unicodeBom(const QSettings &settings);
    static bool cleanWhitespace();
    static bool ensureNewlineAtEnd();

    // Editor page.
    static int tabBehavior();
    static int tabStop();

    // View and search pages.
    static QColor currentLineShading();
    static QColor findColor();
    static QColor replaceColor();
    static int historyCount();
    // "search/historyCount" as the history lists use it: 1 when missing, and at least 1.
    static int historyLimit();
    static bool persistOptions();
    static int maxLength();
    static int resultsBuffer();

    // Kept outside the dialog.
    static QStringList recentFileList();
    static void setRecentFileList(const QStringList &list);
    static QString fileBrowserDirectory();
    static void setFileBrowserDirectory(const QString &folder);
    static bool mainWindowReset();
    static void setMainWindowReset(bool on);
    static QByteArray mainWindowGeometry();
    static QByteArray mainWindowState();
    // Both, unless a reset is pending.
    static void setMainWindowLayout(const QByteArray &geometry, const QByteArray &state);
    static QByteArray helpWindowGeometry();
    static QByteArray helpWindowState();
    static void setHelpWindowLayout(const QByteArray &geometry, const QByteArray &state);
    static int pasteCardsFormat();
    static bool pasteCardsStrict();
    static void setPasteCards(int format, bool strict);
    static bool quickFindAll();
    static void setQuickFindAll(bool on);
    // A key of the "update" group ("address", "installationId", ...); fallback when not set.
    static QString updateSetting(const QString &name, const QString &fallback = QString());
    static void setUpdateSetting(const QString &name, const QString &value);

private:
    static const Entry &row(Key key);
    static QVariant read(const QSettings &settings, Key key);
    static QVariant read(Key key);
    static void write(Key key, const QVariant &value);
};

#endif // SETTINGSTABLE_H
