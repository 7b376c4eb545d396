#ifndef SCOPEBOX_H
#define SCOPEBOX_H

#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QPalette>
#include <QString>
#include <QStringList>

#include "core/settings/settingbindings.h"

class QButtonGroup;
class QComboBox;
class QLabel;

namespace Ui {
class ScopeBox;
}

// The "Scope" group box of the search and tool dialogs: the user chooses the current selection,
// the active file, all open files, the current model with its INCLUDE files, or the files of a
// folder. The owner offers and enables the scopes, names the files and keeps the box's settings
// under its own group; the box lists no files itself but prepares the folder walk (directory(),
// iteratorFlags()) and the model options (maxIncludeLevel(), inFiles()).
class ScopeBox : public QGroupBox
{
    Q_OBJECT

public:
    // Also the ids of the radio buttons.
    enum Scope { None = 0, CurrentSelection = 1, ActiveFile = 2, AllFiles = 4, ModelFiles = 8, FolderFiles = 16 };
    Q_DECLARE_FLAGS(Scopes, Scope)
    Q_FLAG(Scopes)
    // The sets of scopes that the dialogs offer: all five; all but the selection; the scopes of
    // several files (all open files, the model, the folder).
    static constexpr Scopes AllScopes {QFlag(CurrentSelection | ActiveFile | AllFiles | ModelFiles | FolderFiles)};
    static constexpr Scopes AllButSelection {QFlag(ActiveFile | AllFiles | ModelFiles | FolderFiles)};
    static constexpr Scopes SeveralFiles {QFlag(AllFiles | ModelFiles | FolderFiles)};

    explicit ScopeBox(QWidget *parent = nullptr);
    ScopeBox(ScopeBox::Scopes scopes, QWidget *parent = nullptr);
    ~ScopeBox() override;

    ScopeBox::Scope currentScope() const;
    // Of the texts given for the five scopes in the box's order (selection, active file, all open
    // files, model, folder), the one of the scope; empty for None.
    static QString textFor(Scope scope, const QStringList &texts);
    // Hidden buttons included.
    ScopeBox::Scopes enabledScopes() const;
    // 0 for all levels.
    int maxIncludeLevel() const;
    bool inFiles() const;
    // The controls of the model and folder rows, which take the mnemonic letters that their dialog
    // leaves free.
    QList<QWidget *> optionControls() const;
    QString folder() const;
    QString fileFilter() const;
    bool includeSubfolders() const;
    QDir directory() const;
    QDirIterator::IteratorFlags iteratorFlags() const;

public slots:
    void setScopes(ScopeBox::Scopes scopes);
    void setScopesEnabled(ScopeBox::Scopes scopes, bool enabled);
    void setCurrentScope(ScopeBox::Scopes scope);
    void setActiveFileName(const QString &name);
    void setAllFilesCount(int count);
    void setModelFileName(const QString &name);
    void setModelFilesOptionsVisible(bool visible);
    void setModelFilesInFilesVisible(bool visible);
    void selectEnabledScope();
    void loadSettings();
    void loadHistory(const QString &prefix);
    void loadHistory();
    void saveHistory(const QString &prefix);
    void saveHistory();
    bool appendHistory();
    void loadSettings(const QString &prefix);
    void saveSettings(const QString &prefix);
    void updateUi();
    void updateLabelEliding();

signals:
    void scopeChanged(ScopeBox::Scopes scope);
    void modelFileInFilesChanged(bool inFiles);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void on_pbBrowseFolder_clicked();
    void on_comboFolder_currentTextChanged(const QString &text);
    void on_comboFileFilter_currentTextChanged(const QString &text);
    void on_cbIncludeSubfolders_toggled(bool checked);
    void on_cbInFiles_stateChanged(int state);

public:
    // A history combo box's current text becomes its first entry; an equal entry gives up its place
    // and its user data, and the last entries beyond the maximum count are dropped.
    static void moveToTop(QComboBox *combo);

private:
    // The keys under the prefix that fit a binding: the model scope's options, the folder history
    // and the subfolder switch, as far as those scopes are offered.
    SettingBindings historySettings(const QString &prefix) const;
    void setWarned(QComboBox *combo, bool warned) const;
    void setLabelText(QString *fullText, const QString &text);
    void reserveOptionRows();

    Ui::ScopeBox *ui;
    QButtonGroup *buttons;
    ScopeBox::Scopes offered = AllScopes;
    QString activeFileName;
    int allFilesCount = 0;
    QString modelFileName;
    QString activeFileText;
    QString allFilesText;
    QString modelFileText;
    int historyLength = 1;
    QDir folderDirectory;
    QDirIterator::IteratorFlags flags;
    bool modelOptionsShown = true;
    QPalette normalPalette;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ScopeBox::Scopes)

#endif // SCOPEBOX_H
