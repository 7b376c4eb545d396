#ifndef SEARCHDIALOG_H
#define SEARCHDIALOG_H

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>

#include "core/file/saverequest.h"
#include "core/settings/settingbindings.h"
#include "search/cardsearchpattern.h"
#include "search/scopebox.h"

class DFile;
class DStatusBar;
class Editor;
class HighlightAll;
class MdiArea;
class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QStringListModel;
class RunProgress;
class Search;

namespace Ui {
class SearchDialog;
}

// The modeless find and replace dialog: a text search or a search on one field of cards, the
// match options, a scope and a status line. It owns the program's one search engine, keeps the
// find and replace histories and favourites, and works the main window's quick find.
class SearchDialog : public QDialog
{
    Q_OBJECT

public:
    SearchDialog(MdiArea *mdiArea, QWidget *parent = nullptr);
    ~SearchDialog() override;

    bool optionMatchCase() const;
    bool optionMatchWholeWords() const;
    bool optionIgnoreComments() const;
    bool optionRegularExpression() const;

    // The option word of the check boxes, enabled or not.
    int searchOptions() const;
    // Hands the texts and the option word to the engine; false after a refusal box.
    bool prepareSearch(int options, bool replaceLayout);
    // The find expression and the replacement of the current tab; ok false with the refusal text.
    QString cardFindPattern(bool *ok, bool replaceLayout);
    QString cardReplacePattern(bool *ok);

    // Adds the current texts to their histories; true when any history changed.
    bool appendHistory(bool withReplace);
    bool addComboHistory(QComboBox *combo);
    static QStringList comboItems(const QComboBox *combo);

    // "search/maxLength", or 2047 when it is missing or not above 0.
    static int storedMaxTextLength();

    // The runs of the six buttons over the chosen scope.
    void searchNext(bool tag, bool replace);
    void searchAll(bool tag, bool replace);

    Ui::SearchDialog *ui;
    Search *search;
    QStringListModel *findHistoryModel;
    DStatusBar *statusBar;

    QStringList findHistory;
    QStringList findFavorites;
    QStringList replaceHistory;
    QStringList replaceFavorites;
    int historyLimit = 1;
    int maxTextLength = 2047;
    const int statusTimeout = 3000;
    // The outcome of a find-all run, its count, stays until the next message: it is what the user
    // turns to read after the run.
    const int resultTimeout = 0;
    // A run shows its progress dialog after this many milliseconds.
    int progressDelay = 2000;
    const int menuTextWidth = 500;

    // Once per process: the first show, and the states of the boxes that the enabling rules force.
    static bool firstShow;
    static bool rememberedRegularExpression;
    static bool rememberedWrapSearch;
    static bool rememberedOutputResults;

public slots:
    void setModelFile(QSharedPointer<DFile> file);
    void setModelAnchored(bool anchored);
    void setFindText(const QString &text);
    void setOptionMatchCase(bool on);
    void setOptionMatchWholeWords(bool on);
    void setOptionIgnoreComments(bool on);
    void setOptionRegularExpression(bool on);
    void quickFindNext(bool reverse = false, bool highlightAll = false);
    void quickFindAll(bool checkFirst = false);
    void reloadSettings();
    void loadSettings(bool initOptions = false);
    void updateUi();
    void updateTransparency();
    void validateExpression();
    void checkTextLength(QPlainTextEdit *box);

    void clearHistory();
    void clearFavorites();
    void loadHistory();
    void saveHistory();
    void showHistoryMenu();
    void showFavoritesMenu();
    void menuItemSelected();

    void on_pbFindNext_clicked();
    void on_pbTagNext_clicked();
    void on_pbReplaceNext_clicked();
    void on_pbFindAll_clicked();
    void on_pbTagAll_clicked();
    void on_pbReplaceAll_clicked();
    void on_pbClose_clicked();
    void on_cbMatchCase_toggled(bool checked);
    void on_cbMatchWholeWords_toggled(bool checked);
    void on_cbIgnoreComments_toggled(bool checked);
    void on_cbRegularExpression_toggled(bool checked);
    void on_textFind_textChanged();
    void on_textReplace_textChanged();
    void on_actionClearHistory_triggered();
    void on_actionAddFavorite_triggered();
    void on_actionRemoveFavorite_triggered();

signals:
    void modelAnchorRequested(bool anchor);
    void displayOutputRequested();
    void statusMessageChanged(const QString &text);
    void optionMatchCaseChanged(bool on);
    void optionMatchWholeWordsChanged(bool on);
    void optionIgnoreCommentsChanged(bool on);
    void optionRegularExpressionChanged(bool on);
    void findHistoryChanged(const QStringList &history);
    void helpRequested(const QString &keyword);
    void dialogShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The runs of the scopes; a find-next run answers the editor it searched last, a find-all run
    // whether it got as far as searching.
    Editor *nextInActiveFile(int options);
    Editor *nextInAllFiles(RunProgress &run, int options);
    Editor *nextInModel(RunProgress &run, int options);
    // lastStatus: the status shown before the run began.
    bool allInSelection(RunProgress &run, int options, const QString &verb, const QString &lastStatus);
    void allInActiveFile(RunProgress &run, int options, const QString &verb);
    // A find-all run's status: the found text, or the not-found text; a run the user cancelled
    // says so first.
    QString allStatus(const QString &found, int count, bool canceled) const;
    void allInAllFiles(RunProgress &run, int options, const QString &verb);
    bool allInModel(RunProgress &run, int options, const QString &verb);
    bool allInFolder(RunProgress &run, int options, const QString &verb);
    // One file of an 'In files' or folder run with its lines; the count it adds to the total.
    int inFilesStep(const QSharedPointer<DFile> &file, const QString &name, const QString &verb, bool folder,
                    const SaveRequest::Ask &ask);
    QString notFoundStatus(bool replaced, bool tag) const;
    // With cut set, the status adds the cut report of the model's INCLUDE tree.
    void showNextResult(bool canceled, bool replaced, bool tag, bool cut = false, bool wrapped = false);
    // The repeat guard: nothing changed since a find-next in this scope found nothing.
    bool repeatsNotFound(ScopeBox::Scope scope, const Editor *editor) const;
    // Keeps the engine's report when its last call stopped at a limit of the regular-expression
    // library; the first one of a run replaces the run's status at its end.
    void noteLimit();

    // The option boxes kept between sessions while "search/persistOptions" is set.
    SettingBindings persistedOptions() const;
    // The controls of the "Search Cards" tab.
    CardSearchPattern::Input cardInput() const;
    void buildMenus();
    // Makes the history menu's item actions anew, as many as the limit.
    void rebuildHistoryMenu();
    QAction *newItemAction(QMenu *menu);
    // Fills the item actions from the list; an empty list shows one disabled "[Empty]".
    void fillItemActions(const QList<QAction *> &actions, const QStringList &list, bool replaceBox);
    void popUpUnder(QMenu *menu, QWidget *button);
    // The history or favourites button that sent the signal, and whether it belongs to the replace box;
    // false when the sender is neither of the two.
    bool menuButtonOf(QWidget *findButton, QWidget *replaceButton, QWidget **button, bool *replaceBox) const;
    void showStatus(const QString &text, int timeout);
    // Writes the favourites lists at once.
    void saveFavorites() const;
    // The editor of the current sub-window; null without one.
    Editor *currentEditor() const;
    // Forces a check box on or off and remembers the user's state, or gives the state back.
    static void forceBox(class QCheckBox *box, bool checked, bool *remembered);
    static void releaseBox(class QCheckBox *box, bool remembered);

    MdiArea *mdiArea;
    QSharedPointer<DFile> modelFile;
    bool modelAnchored = false;
    HighlightAll *findHighlighter;
    HighlightAll *replaceHighlighter;
    QMenu *historyMenu = nullptr;
    QList<QAction *> historyActions;
    QMenu *favoritesMenu = nullptr;
    QList<QAction *> favoriteActions;
    ScopeBox::Scope lastNextScope = ScopeBox::None;
    QString runLimit;
    QTextCursor savedCursor;
    int rememberedRevision = 0;
    ScopeBox::Scopes scopeAtClose;
};

#endif // SEARCHDIALOG_H
