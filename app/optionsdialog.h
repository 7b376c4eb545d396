#ifndef OPTIONSDIALOG_H
#define OPTIONSDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

class DSettings;
class QComboBox;
class QStandardItemModel;
class QToolButton;

namespace Ui {
class OptionsDialog;
}

// The program's options window. Every control writes its settings key as soon as it changes; the
// signals tell open windows to follow. The dialog owns the defaults of its keys and the model of
// the contents profiles that the contents dock shares.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    enum OptionPage {
        PageGeneral = 1,
        PageFile = 2,
        PageEditor = 4,
        PageView = 8,
        PageSearch = 16,
        PageContents = 32,
        AllPages = 63,
    };
    Q_ENUM(OptionPage)

    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    static int pageForRow(int row);
    static int rowForPage(int page);

    // Texts of the encoding entries in order, "----------" for each separator.
    QStringList encodingNames() const;
    // Text of the first entry with that MIB; a null string when there is none.
    QString encodingName(int mib) const;
    // MIB of the first entry with exactly that text; 0 when there is none.
    int encodingMib(const QString &name) const;

    // Stores the default of every key of the pages in the flag word, and of every missing key.
    void writeDefaults(int pages);
    // Fills the controls of the pages in the flag word from the settings.
    void loadPage(int pages);

    // Shared with the contents dock: name, path and filter of each profile.
    QStandardItemModel *profilesModel = nullptr;

signals:
    void nastranVersionChanged(QString version);
    void tabBehaviorChanged(bool spaces);
    void viewingDefaultsChanged();
    void currentLineShadingChanged();
    void searchOptionsChanged();
    void searchHistoryCleared();
    void searchFavoritesCleared();
    void helpRequested(const QString &topic);

public slots:
    void showOnPage(OptionsDialog::OptionPage page);
    void contentProfilesChanged();
    // Under the library choice of the General page: why the chosen card library could not be
    // loaded (CardLibrary::errorString), in red; hidden while it is loaded.
    void showLibraryError();

protected:
    void showEvent(QShowEvent *event) override;
    // The library's error takes the height its lines need at its width: a dialog does not grow
    // for a wrapped label by itself.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_listWidget_currentRowChanged(int row);
    void on_stackedWidget_currentChanged(int index);
    void on_pbReset_clicked();
    void on_pbResetState_clicked();

    void on_leLibraryFolder_textChanged(const QString &text);
    void on_leLibraryFolder_editingFinished();
    void on_comboNastranVersion_currentIndexChanged(int index);
    void on_leDefaultFileFilter_editingFinished();
    void on_leResultFileFilter_editingFinished();
    void on_sbRecentFileCount_editingFinished();
    void on_leTagStr_editingFinished();
    void on_comboTheme_activated(int index);
    void on_cbCheckUpdate_clicked(bool checked);

    void on_comboSaveMode_currentIndexChanged(int index);
    void on_comboEolStr_currentIndexChanged(int index);
    void on_comboEncoding_currentIndexChanged(int index);
    void on_comboUnicodeBom_currentIndexChanged(int index);
    void on_cbCleanWhitespace_clicked(bool checked);
    void on_cbEnsureNewlineAtEnd_clicked(bool checked);

    void on_comboTabBehavior_currentIndexChanged(int index);

    void on_comboDefaultLineWrap_currentIndexChanged(int index);
    void on_comboDefaultFormatMarks_currentIndexChanged(int index);
    void on_comboDefaultLineNumbers_currentIndexChanged(int index);
    void on_comboDefaultCurrentLineHighlight_currentIndexChanged(int index);
    void on_comboDefaultGridLines_currentIndexChanged(int index);
    void on_comboDefaultSyntaxHighlight_currentIndexChanged(int index);
    void on_tbCurrentLineShadingColor_clicked();

    void on_tbFindColor_clicked();
    void on_tbReplaceColor_clicked();
    void on_sbSearchHistoryCount_editingFinished();
    void on_tbResetHistories_clicked();
    void on_tbResetFavorites_clicked();
    void on_comboPersistSearchOptions_currentIndexChanged(int index);
    void on_sbSearchMaxLength_editingFinished();
    void on_sbSearchResultsBuffer_editingFinished();

private:
    void fitLibraryError();
    void fillEncodings();
    void fillLibraryNames();
    // Stores the shown library name when it differs from the stored one; true when it did.
    bool storeShownLibrary();
    void storeFileFilter(const QString &key, const QString &text);
    void storeViewDefault(const QString &key, int index);
    bool chooseColor(QToolButton *button, const QString &key);
    QVariant typedValue(const QString &key, const QVariant &prototype) const;
    void store(const QString &key, const QVariant &value);
    void resetPages(int pages);
    // The profile columns as wide as their texts, the dialog wider (within the screen) where the
    // table needs it.
    void fitProfileColumns();

    Ui::OptionsDialog *ui;
    DSettings *settings;
    bool profilesLoading = false;
    // Set while a reset reloads its pages: the reset emits each signal once on its own.
    bool resetting = false;
};

#endif // OPTIONSDIALOG_H
