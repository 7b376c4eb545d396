/*
 * Lets the user view and change the program's stored options, one page per list row. The
 * constructor fills the lists, writes missing defaults and then loads two pages; choosing another
 * row switches the stack, whose change slot loads that page from the settings. Slots bound by name
 * carry edits back through store(), and many then emit a signal so that other components reread
 * their keys. Two flags steer this loop: profilesLoading stops the profile table from being saved
 * while it is being filled, and resetting holds back the combo boxes' signals until resetPages()
 * emits them itself. Keys must hold their defaults before a page is loaded, because loading does
 * no fallback for most of them.
 */
#include "app/optionsdialog.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/returnmovesfocus.h"
#include "parse/tablewidget.h"
#include "ui_optionsdialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextCodec>
#include <QTimer>
#include <QVector>

#include <algorithm>

namespace {

// Highlight colours of the dark themes: hue, saturation and value 60/150/70, 120/200/100 and
// 0/200/100 with the channels truncated (QColor::fromHsv rounds the first to #46461d).
const char *const darkShading = "#46461c";
const char *const darkFind = "#156415";
const char *const darkReplace = "#641515";

// The keys of the View page's defaults and of the search options the search dialog follows.
QStringList viewDefaultKeys()
{
    // resetPages() compares exactly these keys to decide on viewingDefaultsChanged, so a new view
    // default needs its toggle here as well as a slot that calls storeViewDefault().
    QStringList keys;
    for (SettingsTable::ViewToggle toggle :
         {SettingsTable::SyntaxHighlight, SettingsTable::GridLines, SettingsTable::CurrentLineHighlight,
          SettingsTable::LineNumbers, SettingsTable::FormatMarks, SettingsTable::LineWrap})
        keys << SettingsTable::viewDefaultKey(toggle);
    return keys;
}

// Keys whose change is announced by searchOptionsChanged. PersistOptions is absent because its
// slot only stores the value and emits nothing.
QStringList searchOptionKeys()
{
    using K = SettingsTable::Key;
    QStringList keys;
    for (K key : {K::FindColor, K::ReplaceColor, K::HistoryCount, K::MaxLength, K::ResultsBuffer})
        keys << SettingsTable::key(key);
    return keys;
}

// QColor::name() gives "#rrggbb", so any transparency is dropped from the swatch. An invalid
// colour, such as one from a missing key, shows as black.
QString colorStyleSheet(const QColor &color)
{
    return QStringLiteral("background-color: %1; border: 1px solid black").arg(color.name());
}

QString boxTitle()
{
    return QCoreApplication::applicationName() + OptionsDialog::tr(" - Options");
}

} // namespace

OptionsDialog::OptionsDialog(QWidget *parent) : QDialog(parent), ui(new Ui::OptionsDialog)
{
    ui->setupUi(this);
    // The list is fixed at 1.2 times the width of its texts: a hint of 100 pixels gives 120.
    ui->listWidget->setFixedWidth(int(ui->listWidget->sizeHintForColumn(0) * 1.2));
    // A resize of the label changes how its text wraps, so eventFilter() must see it and recompute
    // the height.
    ui->labelLibraryError->installEventFilter(this);

    // Must exist before anything below can run a slot that stores a value. As a child of the
    // dialog it is deleted by Qt, like profilesModel.
    settings = new DSettings(this);

    fillLibraryNames();
    fillEncodings();

    profilesModel = new QStandardItemModel(0, 3, this);
    const QStringList headers {tr("Name"), tr("Path"), tr("[Filter]")};
    const QStringList tips {
        tr("Profile name as it appears in 'Contents Viewer' drop-down box."),
        tr("Path to CSV file containing search expressions. Non-absolute paths are relative to application folder."),
        tr("[Optional] File filter to automatically apply profile to files that satisfy the filter.")};
    for (int column = 0; column < 3; ++column) {
        auto *header = new QStandardItem(headers.at(column));
        header->setToolTip(tips.at(column));
        profilesModel->setHorizontalHeaderItem(column, header);
    }
    ui->tableProfiles->setModel(profilesModel);
    ui->tableProfiles->setModes(TableWidget::AddRemoveRows | TableWidget::MoveRows);
    ui->tableProfiles->setStandardDelegate(1, TableWidget::BrowseDelegate);
    // Edits made in the table are saved through this connection; filling the model in loadPage()
    // may come the same way and is ignored there by the profilesLoading flag.
    connect(ui->tableProfiles, &TableWidget::tableChanged, this, &OptionsDialog::contentProfilesChanged);

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    // The dialog's object name, as set in the form, serves as the help topic, so renaming the
    // dialog there changes the topic that receivers get.
    connect(help, &QShortcut::activated, this, [this] { emit helpRequested(objectName()); });
    // Return ends the edit of a line or number (the control stores its value) and moves on.
    ReturnMovesFocus::install(this, [](const QWidget *focus) {
        return qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QSpinBox *>(focus);
    });

    // The pages are loaded below, once the defaults are in.
    {
        // Selecting row 0 runs the list's slot, which turns the stack. Without the blocker the
        // stack's own slot could load a page before writeDefaults() has put the missing keys in
        // place.
        const QSignalBlocker blocker(ui->stackedWidget);
        ui->listWidget->setCurrentRow(0);
    }

    // The flag word 0 matches no page, so only missing keys are written and the user's stored
    // values stay.
    writeDefaults(0);
    loadPage(PageGeneral);
    // The profiles are loaded at once although their page is not shown, because the model is
    // public and others may use it before the user ever opens that page. The remaining pages wait
    // until they are selected.
    loadPage(PageContents);
}

OptionsDialog::~OptionsDialog()
{
    // The form object is no QObject and has no parent, so it is deleted by hand; the widgets it
    // points to belong to the dialog.
    delete ui;
}

// Row n stands for bit n of OptionPage: row 3 gives 1 << 3 = 8, PageView. A row outside 0 to 5,
// such as -1 for no selection, gives 0, which loads and resets nothing. The rows of the list, the
// pages of the stack and the enum must therefore keep the same order.
int OptionsDialog::pageForRow(int row)
{
    return row >= 0 && row <= 5 ? 1 << row : 0;
}

// Inverse of pageForRow(): 32 gives row 5. A value that is not exactly one page flag, such as
// AllPages, falls back to row 0.
int OptionsDialog::rowForPage(int page)
{
    for (int row = 0; row <= 5; ++row) {
        if (page == 1 << row)
            return row;
    }
    return 0;
}

QStringList OptionsDialog::encodingNames() const
{
    QStringList names;
    for (int i = 0; i < ui->comboEncoding->count(); ++i) {
        const QString text = ui->comboEncoding->itemText(i);
        // A separator is recognised by its empty text.
        names << (text.isEmpty() ? QStringLiteral("----------") : text);
    }
    return names;
}

QString OptionsDialog::encodingName(int mib) const
{
    for (int i = 0; i < ui->comboEncoding->count(); ++i) {
        const QVariant data = ui->comboEncoding->itemData(i);
        // Separators carry no data, and an invalid QVariant converts to 0, so without the validity
        // test a search for MIB 0 would return a separator's text.
        if (data.isValid() && data.toInt() == mib)
            return ui->comboEncoding->itemText(i);
    }
    return QString();
}

// The text must match in full, including additions such as " (default)" that fillEncodings() puts
// around the codec name.
int OptionsDialog::encodingMib(const QString &name) const
{
    for (int i = 0; i < ui->comboEncoding->count(); ++i) {
        if (ui->comboEncoding->itemText(i) == name)
            return ui->comboEncoding->itemData(i).toInt();
    }
    return 0;
}

void OptionsDialog::writeDefaults(int pages)
{
    for (const SettingsTable::Entry &entry : SettingsTable::entries()) {
        // Entries without a page or without a start default are never written here, not even when
        // their key is missing.
        if (entry.page == SettingsTable::NoPage || !entry.startDefault.isValid())
            continue;
        // With pages = PageFile | PageView (2 + 8 = 10) an entry of page 8 is overwritten, while
        // one of page 16 is written only if its key does not exist yet.
        if ((entry.page & pages) || !settings->contains(entry.key))
            settings->setValue(entry.key, entry.startDefault);
    }
    settings->sync();
}

// Setting a combo box to another index runs its slot, which stores the value just read once more.
// Line edits, spin boxes and check boxes are not written back, since their slots listen to
// editingFinished or clicked, which setting a value from code does not emit.
void OptionsDialog::loadPage(int pages)
{
    if (pages & PageGeneral) {
        ui->leLibraryFolder->setText(
            QDir::toNativeSeparators(settings->value(SettingsTable::key(SettingsTable::Key::LibraryPath)).toString()));
        // If the slot of this combo box runs, it stores and announces the version itself, and
        // storeShownLibrary() then finds nothing left to do.
        ui->comboNastranVersion->setCurrentText(
            settings->value(SettingsTable::key(SettingsTable::Key::NastranVersion)).toString());
        // Catches the case where the stored name is not in the list: the combo box may then show
        // another library, and the key has to follow it. The store call stands first in the
        // condition so that it also happens during a reset, when only the signal is held back.
        if (storeShownLibrary() && !resetting)
            emit nastranVersionChanged(ui->comboNastranVersion->currentText());
        ui->leDefaultFileFilter->setText(
            settings->value(SettingsTable::key(SettingsTable::Key::FileFilterModel)).toStringList().join(' '));
        ui->leResultFileFilter->setText(
            settings->value(SettingsTable::key(SettingsTable::Key::FileFilterResult)).toStringList().join(' '));
        ui->sbRecentFileCount->setValue(
            settings->value(SettingsTable::key(SettingsTable::Key::RecentFileCount)).toInt());
        ui->leTagStr->setText(settings->value(SettingsTable::key(SettingsTable::Key::TagStr)).toString());
        ui->comboTheme->setCurrentIndex(settings->value(SettingsTable::key(SettingsTable::Key::Theme)).toInt());
        ui->cbCheckUpdate->setChecked(settings->value(SettingsTable::key(SettingsTable::Key::CheckUpdate)).toBool());
        showLibraryError();
    }
    if (pages & PageFile) {
        ui->comboSaveMode->setCurrentIndex(settings->value(SettingsTable::key(SettingsTable::Key::SaveMode)).toInt());
        ui->comboEolStr->setCurrentIndex(settings->value(SettingsTable::key(SettingsTable::Key::LineEndings)).toInt());
        const int mib = settings->value(SettingsTable::key(SettingsTable::Key::Encoding)).toInt();
        int index = -1;
        // Looks for the stored MIB first and only then for 106, the entry marked as default. The
        // inner loop stops as soon as index is set, so the first match wins; this matters because
        // the local encoding may repeat a MIB listed above it.
        for (int wanted : {mib, 106}) {
            for (int i = 0; i < ui->comboEncoding->count() && index < 0; ++i) {
                const QVariant data = ui->comboEncoding->itemData(i);
                if (data.isValid() && data.toInt() == wanted)
                    index = i;
            }
        }
        ui->comboEncoding->setCurrentIndex(index);
        ui->comboUnicodeBom->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::UnicodeBom)).toInt());
        ui->cbCleanWhitespace->setChecked(
            settings->value(SettingsTable::key(SettingsTable::Key::CleanWhitespace)).toBool());
        ui->cbEnsureNewlineAtEnd->setChecked(
            settings->value(SettingsTable::key(SettingsTable::Key::EnsureNewlineAtEnd)).toBool());
    }
    if (pages & PageEditor)
        ui->comboTabBehavior->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::TabBehavior)).toInt());
    if (pages & PageView) {
        ui->comboDefaultSyntaxHighlight->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::SyntaxHighlightDefault)).toInt());
        ui->comboDefaultLineNumbers->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::LineNumbersDefault)).toInt());
        ui->comboDefaultGridLines->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::GridLinesDefault)).toInt());
        ui->comboDefaultFormatMarks->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::FormatMarksDefault)).toInt());
        ui->comboDefaultCurrentLineHighlight->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::CurrentLineHighlightDefault)).toInt());
        ui->comboDefaultLineWrap->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::LineWrapDefault)).toInt());
        ui->tbCurrentLineShadingColor->setStyleSheet(colorStyleSheet(
            settings->value(SettingsTable::key(SettingsTable::Key::CurrentLineShading)).value<QColor>()));
    }
    if (pages & PageSearch) {
        ui->tbFindColor->setStyleSheet(
            colorStyleSheet(settings->value(SettingsTable::key(SettingsTable::Key::FindColor)).value<QColor>()));
        ui->tbReplaceColor->setStyleSheet(
            colorStyleSheet(settings->value(SettingsTable::key(SettingsTable::Key::ReplaceColor)).value<QColor>()));
        ui->sbSearchHistoryCount->setValue(
            settings->value(SettingsTable::key(SettingsTable::Key::HistoryCount)).toInt());
        ui->comboPersistSearchOptions->setCurrentIndex(
            settings->value(SettingsTable::key(SettingsTable::Key::PersistOptions)).toInt());
        ui->sbSearchMaxLength->setValue(settings->value(SettingsTable::key(SettingsTable::Key::MaxLength)).toInt());
        ui->sbSearchResultsBuffer->setValue(
            settings->value(SettingsTable::key(SettingsTable::Key::ResultsBuffer)).toInt());
    }
    if (pages & PageContents) {
        // Each setItem() may report a table change. Saving at that point would write a half-filled
        // table over the stored profiles.
        profilesLoading = true;
        const QVariantList rows = settings->value(SettingsTable::key(SettingsTable::Key::Profiles)).toList();
        profilesModel->setRowCount(rows.size());
        for (int row = 0; row < rows.size(); ++row) {
            QStringList fields = rows.at(row).toStringList();
            // A stored row with fewer than three fields is padded with empty ones, so that
            // fields.at(1) and fields.at(2) exist. A row {"Loads"} becomes a profile with an empty
            // path and filter.
            while (fields.size() < 3)
                fields << QString();
            profilesModel->setItem(row, 0, new QStandardItem(fields.at(0)));
            profilesModel->setItem(row, 1, new QStandardItem(QDir::toNativeSeparators(fields.at(1))));
            profilesModel->setItem(row, 2, new QStandardItem(fields.at(2)));
        }
        ui->tableProfiles->tableView()->resizeRowsToContents();
        profilesLoading = false;
    }
}

void OptionsDialog::showOnPage(OptionsDialog::OptionPage page)
{
    // Shown first, so that the dialog is already visible when the page changes and the profile
    // columns get fitted. If the row is already current, the page is not loaded again.
    show();
    ui->listWidget->setCurrentRow(rowForPage(page));
}

void OptionsDialog::contentProfilesChanged()
{
    if (profilesLoading)
        return;
    QVariantList rows;
    for (int row = 0; row < profilesModel->rowCount(); ++row) {
        const QString name = profilesModel->index(row, 0).data().toString();
        const QString path = profilesModel->index(row, 1).data().toString();
        // A row still lacking its name or path stays in the table but is left out of the settings,
        // so a new row is saved only once both are filled in. The filter may be empty.
        if (name.isEmpty() || path.isEmpty())
            continue;
        // Paths are stored with forward slashes and turned to native separators only for display,
        // here and for the library folder.
        rows << QStringList {name, QDir::fromNativeSeparators(path), profilesModel->index(row, 2).data().toString()};
    }
    store(SettingsTable::key(SettingsTable::Key::Profiles), rows);
}

void OptionsDialog::on_listWidget_currentRowChanged(int row)
{
    // Row -1 means that the list has no current row; the stack then keeps its page.
    if (row >= 0)
        ui->stackedWidget->setCurrentIndex(row);
}

void OptionsDialog::on_stackedWidget_currentChanged(int index)
{
    // Pages are read from the settings each time they come up, so values changed from elsewhere,
    // such as the colours set by a theme change, appear without further work.
    loadPage(pageForRow(index));
    if (pageForRow(index) == PageContents && isVisible())
        QTimer::singleShot(0, this, &OptionsDialog::fitProfileColumns);
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Covers the case that the profile page was already current when the dialog opened, where the
    // stack reports no change.
    if (pageForRow(ui->stackedWidget->currentIndex()) == PageContents)
        QTimer::singleShot(0, this, &OptionsDialog::fitProfileColumns);
}

bool OptionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->labelLibraryError && event->type() == QEvent::Resize)
        fitLibraryError();
    // The event is only observed; the base class decides whether it goes on to the label.
    return QDialog::eventFilter(watched, event);
}

void OptionsDialog::fitLibraryError()
{
    QLabel *label = ui->labelLibraryError;
    // Before the dialog is shown the label has no width of its own yet.
    if (!label->isVisible())
        return;
    const int needed = label->heightForWidth(label->width());
    // heightForWidth() gives -1 for a label without a height that depends on its width. Setting
    // the height can itself cause another resize event, and the comparison with the present
    // minimum ends that cycle once the height is right.
    if (needed > 0 && needed != label->minimumHeight())
        label->setMinimumHeight(needed);
}

void OptionsDialog::fitProfileColumns()
{
    QTableView *view = ui->tableProfiles->tableView();
    if (!view->isVisible())
        return;
    view->resizeColumnsToContents();
    // A header 620 pixels long over a viewport of 500 gives 120 missing pixels, so a dialog of 700
    // grows to 820, or to the free screen width if that is smaller. A value of 0 or less means
    // that the columns fit, and the dialog is never made narrower.
    const int missing = view->horizontalHeader()->length() - view->viewport()->width();
    const QScreen *shownOn = screen();
    if (missing <= 0 || !shownOn)
        return;
    const QRect free = shownOn->availableGeometry();
    QRect wider = geometry();
    wider.setWidth(qMin(wider.width() + missing, free.width()));
    // Moves the widened dialog left when it would pass the right screen edge; moveRight() keeps
    // the width.
    if (wider.right() > free.right())
        wider.moveRight(free.right());
    setGeometry(wider);
}

void OptionsDialog::on_pbReset_clicked()
{
    const QString page = ui->listWidget->currentItem() ? ui->listWidget->currentItem()->text() : QString();
    QMessageBox box(QMessageBox::Question, QString(),
                    tr("OK to reset settings to default?\nChoose to reset only the current page of options "
                       "('%1'),\nor reset ALL option pages.")
                        .arg(page),
                    QMessageBox::NoButton, nullptr);
    QPushButton *current = box.addButton(tr("Reset Current Page"), QMessageBox::ResetRole);
    QPushButton *all = box.addButton(tr("Reset ALL Options"), QMessageBox::ResetRole);
    // Cancel is the default, so pressing Return at once resets nothing. Closing the box by Cancel
    // matches neither comparison below.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    if (box.clickedButton() == current)
        resetPages(pageForRow(ui->stackedWidget->currentIndex()));
    else if (box.clickedButton() == all)
        resetPages(AllPages);
}

void OptionsDialog::resetPages(int pages)
{
    // The old values must be taken before writeDefaults() overwrites them; afterwards nothing
    // would show which options really changed.
    QHash<QString, QVariant> before;
    const QVector<SettingsTable::Entry> defaults = SettingsTable::entries();
    for (const SettingsTable::Entry &entry : defaults) {
        // typedValue() brings the stored value to the type of its default, so that a number held
        // as the string "4" does not count as different from the int 4.
        if ((entry.page & pages) && entry.startDefault.isValid())
            before.insert(entry.key, typedValue(entry.key, entry.startDefault));
    }

    writeDefaults(pages);

    // Every reset page follows at once; the combo boxes write back but leave the signals to us.
    resetting = true;
    if (pages & PageGeneral) {
        // Runs after the defaults are written and before loadPage(), which needs the new names in
        // the list in order to select the stored version.
        CardLibrary::rescanFolder();
        fillLibraryNames();
    }
    loadPage(pages);
    resetting = false;

    // True if at least one of the keys had a value other than its default before the reset. Keys
    // of pages that were not reset are missing from before, so resetting only the View page cannot
    // raise searchOptionsChanged.
    auto changed = [&](const QStringList &keys) {
        for (const SettingsTable::Entry &entry : defaults) {
            if (keys.contains(entry.key) && before.contains(entry.key)
                && before.value(entry.key) != typedValue(entry.key, entry.startDefault))
                return true;
        }
        return false;
    };
    // Emitted without comparing versions, since the folder was scanned again and the same name may
    // now stand for different contents.
    if (pages & PageGeneral)
        emit nastranVersionChanged(ui->comboNastranVersion->currentText());
    if (changed({SettingsTable::key(SettingsTable::Key::TabBehavior)}))
        emit tabBehaviorChanged(settings->value(SettingsTable::key(SettingsTable::Key::TabBehavior)).toInt() != 0);
    if (changed(viewDefaultKeys()))
        emit viewingDefaultsChanged();
    if (changed({SettingsTable::key(SettingsTable::Key::CurrentLineShading)}))
        emit currentLineShadingChanged();
    if (changed(searchOptionKeys()))
        emit searchOptionsChanged();
}

void OptionsDialog::on_pbResetState_clicked()
{
    const int answer = QMessageBox::question(
        this, boxTitle(),
        tr("OK to reset all window sizes & positions to default?\nNote: Restart application to see changes."),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    using K = SettingsTable::Key;
    // The geometry keys are removed rather than set, and the sync inside the following store()
    // writes these removals together with the reset mark.
    for (K key : {K::MainWindowGeometry, K::MainWindowState, K::HelpWindowGeometry, K::HelpWindowState})
        settings->remove(SettingsTable::key(key));
    store(SettingsTable::key(SettingsTable::Key::MainWindowReset), true);
}

void OptionsDialog::showLibraryError()
{
    const QString error = CardLibrary::errorString();
    // Starts from the dialog's own palette so that only the text colour differs.
    QPalette shown = palette();
    shown.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::red));
    ui->labelLibraryError->setPalette(shown);
    ui->labelLibraryError->setText(error);
    ui->labelLibraryError->setVisible(!error.isEmpty());
    // Has to come after setVisible(), because fitLibraryError() returns at once for a hidden
    // label.
    fitLibraryError();
}

// Only colours the text while the user types; the folder is stored when editing ends. A relative
// path is resolved against the application's folder, and an absolute one is taken as it is.
void OptionsDialog::on_leLibraryFolder_textChanged(const QString &text)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(text);
    QPalette shown = palette();
    if (!QFileInfo(folder).isDir())
        shown.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red));
    ui->leLibraryFolder->setPalette(shown);
}

void OptionsDialog::on_leLibraryFolder_editingFinished()
{
    const QString folder = QDir::fromNativeSeparators(ui->leLibraryFolder->text());
    // editingFinished also comes when the field merely loses focus, and an unchanged folder must
    // not cause a new scan.
    if (folder == settings->value(SettingsTable::key(SettingsTable::Key::LibraryPath)).toString())
        return;
    store(SettingsTable::key(SettingsTable::Key::LibraryPath), folder);
    // The scan takes no folder argument, so the new path is stored first.
    CardLibrary::rescanFolder();

    // Refilling the list drops the selection. The old name is chosen again if the new folder has
    // it; otherwise storeShownLibrary() stores the name now shown.
    const QString remembered = ui->comboNastranVersion->currentText();
    fillLibraryNames();
    ui->comboNastranVersion->setCurrentText(remembered);
    storeShownLibrary();
    // Sent even if the name is unchanged, since a library of the same name may come from the new
    // folder.
    emit nastranVersionChanged(ui->comboNastranVersion->currentText());
}

void OptionsDialog::on_comboNastranVersion_currentIndexChanged(int index)
{
    // An emptied list reports index -1; storing its empty text would lose the chosen version.
    if (index < 0)
        return;
    const QString version = ui->comboNastranVersion->itemText(index);
    store(SettingsTable::key(SettingsTable::Key::NastranVersion), version);
    if (!resetting)
        emit nastranVersionChanged(version);
}

void OptionsDialog::on_leDefaultFileFilter_editingFinished()
{
    storeFileFilter(SettingsTable::key(SettingsTable::Key::FileFilterModel), ui->leDefaultFileFilter->text());
}

void OptionsDialog::on_leResultFileFilter_editingFinished()
{
    storeFileFilter(SettingsTable::key(SettingsTable::Key::FileFilterResult), ui->leResultFileFilter->text());
}

void OptionsDialog::on_sbRecentFileCount_editingFinished()
{
    store(SettingsTable::key(SettingsTable::Key::RecentFileCount), ui->sbRecentFileCount->value());
}

void OptionsDialog::on_leTagStr_editingFinished()
{
    store(SettingsTable::key(SettingsTable::Key::TagStr), ui->leTagStr->text());
}

void OptionsDialog::on_comboTheme_activated(int index)
{
    // activated comes only from the user, so loading the page never opens the questions below.
    // Choosing the present theme again ends here.
    const int stored = SettingsTable::theme();
    if (stored == index)
        return;
    store(SettingsTable::key(SettingsTable::Key::Theme), index);

    if (SettingsTable::isDarkTheme(stored) != SettingsTable::isDarkTheme(index)) {
        // Asked only when going from light to dark or back, as highlights made for one are hard to
        // read on the other.
        const int answer = QMessageBox::question(
            this, boxTitle(),
            tr("You are changing the theme darkness.\nDo you want to reset highlight colors to suitable defaults?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            const bool dark = SettingsTable::isDarkTheme(index);
            // On light themes lighter() raises a brightness that is already full, and the excess
            // lowers the saturation instead: yellow at 160 becomes #ffff99, green at 180 #ccffcc
            // and red at 180 #ffcccc.
            settings->setValue(SettingsTable::key(SettingsTable::Key::CurrentLineShading),
                               dark ? QColor(darkShading) : QColor(Qt::yellow).lighter(160));
            settings->setValue(SettingsTable::key(SettingsTable::Key::FindColor),
                               dark ? QColor(darkFind) : QColor(Qt::green).lighter(180));
            // The last of the three goes through store(), whose sync writes all three colours at
            // once.
            store(SettingsTable::key(SettingsTable::Key::ReplaceColor),
                  dark ? QColor(darkReplace) : QColor(Qt::red).lighter(180));
        }
    }
    QMessageBox::information(this, boxTitle(), tr("Please restart the application to see the theme change."),
                             QMessageBox::Ok);
}

void OptionsDialog::on_cbCheckUpdate_clicked(bool checked)
{
    store(SettingsTable::key(SettingsTable::Key::CheckUpdate), checked);
}

void OptionsDialog::on_comboSaveMode_currentIndexChanged(int index)
{
    store(SettingsTable::key(SettingsTable::Key::SaveMode), index);
}

void OptionsDialog::on_comboEolStr_currentIndexChanged(int index)
{
    store(SettingsTable::key(SettingsTable::Key::LineEndings), index);
}

void OptionsDialog::on_comboEncoding_currentIndexChanged(int index)
{
    // Stores the MIB instead of the index, because the order and number of entries depend on the
    // codecs and the locale of the machine.
    store(SettingsTable::key(SettingsTable::Key::Encoding), ui->comboEncoding->itemData(index).toInt());
}

void OptionsDialog::on_comboUnicodeBom_currentIndexChanged(int index)
{
    store(SettingsTable::key(SettingsTable::Key::UnicodeBom), index);
}

void OptionsDialog::on_cbCleanWhitespace_clicked(bool checked)
{
    store(SettingsTable::key(SettingsTable::Key::CleanWhitespace), checked);
}

void OptionsDialog::on_cbEnsureNewlineAtEnd_clicked(bool checked)
{
    store(SettingsTable::key(SettingsTable::Key::EnsureNewlineAtEnd), checked);
}

void OptionsDialog::on_comboTabBehavior_currentIndexChanged(int index)
{
    store(SettingsTable::key(SettingsTable::Key::TabBehavior), index);
    // Index 0 gives false, any other index true; resetPages() derives the argument from the stored
    // key in the same way.
    if (!resetting)
        emit tabBehaviorChanged(index != 0);
}

void OptionsDialog::on_comboDefaultLineWrap_currentIndexChanged(int index)
{
    storeViewDefault(SettingsTable::key(SettingsTable::Key::LineWrapDefault), index);
}

void OptionsDialog::on_comboDefaultFormatMarks_currentIndexChanged(int index)
{
    storeViewDefault(SettingsTable::key(SettingsTable::Key::FormatMarksDefault), index);
}

void OptionsDialog::on_comboDefaultLineNumbers_currentIndexChanged(int index)
{
    storeViewDefault(SettingsTable::key(SettingsTable::Key::LineNumbersDefault), index);
}

void OptionsDialog::on_comboDefaultCurrentLineHighlight_currentIndexChanged(int index)
{
    storeViewDefault(SettingsTable::key(SettingsTable::Key::CurrentLineHighlightDefault), index);
}

void OptionsDialog::on_comboDefaultGridLines_currentIndexChanged(int index)
{
    storeViewDefault(SettingsTable::key(SettingsTable::Key::GridLinesDefault), index);
}

void OptionsDialog::on_comboDefaultSyntaxHighlight_currentIndexChanged(int index)
{
    storeViewDefault(SettingsTable::key(SettingsTable::Key::SyntaxHighlightDefault), index);
}

void OptionsDialog::on_tbCurrentLineShadingColor_clicked()
{
    if (chooseColor(ui->tbCurrentLineShadingColor, SettingsTable::key(SettingsTable::Key::CurrentLineShading)))
        emit currentLineShadingChanged();
}

void OptionsDialog::on_tbFindColor_clicked()
{
    if (chooseColor(ui->tbFindColor, SettingsTable::key(SettingsTable::Key::FindColor)))
        emit searchOptionsChanged();
}

void OptionsDialog::on_tbReplaceColor_clicked()
{
    if (chooseColor(ui->tbReplaceColor, SettingsTable::key(SettingsTable::Key::ReplaceColor)))
        emit searchOptionsChanged();
}

void OptionsDialog::on_sbSearchHistoryCount_editingFinished()
{
    // Leaving the field without a change must not make the receivers reload their options. The
    // recent file count needs no such test, since it emits no signal.
    if (settings->value(SettingsTable::key(SettingsTable::Key::HistoryCount)).toInt()
        == ui->sbSearchHistoryCount->value())
        return;
    store(SettingsTable::key(SettingsTable::Key::HistoryCount), ui->sbSearchHistoryCount->value());
    emit searchOptionsChanged();
}

void OptionsDialog::on_tbResetHistories_clicked()
{
    const int answer = QMessageBox::question(this, windowTitle(), tr("OK to remove all search history?"),
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    settings->remove(SettingsTable::key(SettingsTable::Key::SearchHistory));
    // Synced before the signal, so that a receiver reading the settings in its slot no longer
    // finds the history. The favourites follow the same order.
    settings->sync();
    emit searchHistoryCleared();
}

void OptionsDialog::on_tbResetFavorites_clicked()
{
    const int answer = QMessageBox::question(this, windowTitle(), tr("OK to remove all search favorites?"),
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    settings->remove(SettingsTable::key(SettingsTable::Key::SearchFavorites));
    settings->sync();
    emit searchFavoritesCleared();
}

void OptionsDialog::on_comboPersistSearchOptions_currentIndexChanged(int index)
{
    store(SettingsTable::key(SettingsTable::Key::PersistOptions), index);
}

void OptionsDialog::on_sbSearchMaxLength_editingFinished()
{
    if (settings->value(SettingsTable::key(SettingsTable::Key::MaxLength)).toInt() == ui->sbSearchMaxLength->value())
        return;
    store(SettingsTable::key(SettingsTable::Key::MaxLength), ui->sbSearchMaxLength->value());
    emit searchOptionsChanged();
}

void OptionsDialog::on_sbSearchResultsBuffer_editingFinished()
{
    if (settings->value(SettingsTable::key(SettingsTable::Key::ResultsBuffer)).toInt()
        == ui->sbSearchResultsBuffer->value())
        return;
    store(SettingsTable::key(SettingsTable::Key::ResultsBuffer), ui->sbSearchResultsBuffer->value());
    emit searchOptionsChanged();
}

void OptionsDialog::fillEncodings()
{
    QComboBox *combo = ui->comboEncoding;
    // The first item added to an empty combo box becomes current. Unblocked, its slot would store
    // that encoding over the user's choice, and writeDefaults(0) would not repair it, as the key
    // would then exist.
    const QSignalBlocker blocker(combo);
    QList<int> mibs = QTextCodec::availableMibs();
    // Adds an entry only if Qt has a codec for the MIB. The MIB leaves the list either way, so the
    // fixed entries at the top are not offered a second time further down.
    auto add = [&](int mib, const QString &format) {
        if (QTextCodec *codec = QTextCodec::codecForMib(mib)) {
            const QString name = QString::fromLatin1(codec->name());
            combo->addItem(format.isEmpty() ? name : format.arg(name), codec->mibEnum());
        }
        mibs.removeAll(mib);
    };
    add(4, tr("ASCII/Latin-1 [%1]"));
    add(106, tr("%1 (default)"));
    for (int mib : {1013, 1014, 1018, 1019})
        add(mib, QString());
    // These two are taken out without being added, so they can appear only if one of them is the
    // local encoding.
    mibs.removeAll(1015);
    mibs.removeAll(1017);
    combo->insertSeparator(combo->count());
    QTextCodec *local = QTextCodec::codecForLocale();
    // May repeat an encoding from above under another text, which is why the lookups by MIB settle
    // for the first match.
    combo->addItem(tr("Local [%1]").arg(QString::fromLatin1(local->name())), local->mibEnum());
    mibs.removeAll(local->mibEnum());
    combo->insertSeparator(combo->count());
    std::sort(mibs.begin(), mibs.end());
    for (int mib : qAsConst(mibs))
        add(mib, QString());
}

void OptionsDialog::fillLibraryNames()
{
    // Clearing and refilling would otherwise run the slot and store the first library as the
    // chosen one. The caller has to select and store the right name afterwards.
    const QSignalBlocker blocker(ui->comboNastranVersion);
    ui->comboNastranVersion->clear();
    ui->comboNastranVersion->addItems(CardLibrary::libraryNames());
}

// With an empty list the stored name is kept, so the choice is not lost while a folder offers no
// libraries.
bool OptionsDialog::storeShownLibrary()
{
    // The key names the library the receivers load, so it follows what the list shows.
    if (ui->comboNastranVersion->count() == 0)
        return false;
    const QString shown = ui->comboNastranVersion->currentText();
    if (shown == settings->value(SettingsTable::key(SettingsTable::Key::NastranVersion)).toString())
        return false;
    store(SettingsTable::key(SettingsTable::Key::NastranVersion), shown);
    return true;
}

void OptionsDialog::storeFileFilter(const QString &key, const QString &text)
{
    QString patterns = text;
    // Accepts a whole dialog filter as well as bare patterns: "Model (*.bdf *.dat)" gives "*.bdf
    // *.dat" and then the list "*.bdf", "*.dat". The match runs from the first opening to the last
    // closing parenthesis.
    const QRegularExpressionMatch inParentheses = QRegularExpression(QStringLiteral("\\((.+)\\)")).match(text);
    if (inParentheses.hasMatch())
        patterns = inParentheses.captured(1);
    // Skipping empty parts lets "*.bdf, *.dat" yield two patterns although comma and space each
    // split. The field keeps the typed text until the page is loaded again.
    store(key, patterns.split(QRegularExpression(QStringLiteral("[ ,;]")), Qt::SkipEmptyParts));
}

void OptionsDialog::storeViewDefault(const QString &key, int index)
{
    store(key, index);
    if (!resetting)
        emit viewingDefaultsChanged();
}

// Returns true only if a colour was picked and stored; after a cancel the colour is invalid,
// button and key stay as they are, and the callers emit nothing.
bool OptionsDialog::chooseColor(QToolButton *button, const QString &key)
{
    const QColor color = QColorDialog::getColor(button->palette().color(QPalette::Window), this, QString());
    if (!color.isValid())
        return false;
    button->setStyleSheet(colorStyleSheet(color));
    store(key, color);
    return true;
}

// Reads a key in the type of its default, so that the two can be compared. Lists of rows are
// rebuilt with each row as a QStringList, because rows of another list type would not compare
// equal; types not named here are compared as strings.
QVariant OptionsDialog::typedValue(const QString &key, const QVariant &prototype) const
{
    const QVariant value = settings->value(key);
    switch (prototype.userType()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QColor:
        return value.value<QColor>();
    case QMetaType::QVariantList: {
        QVariantList rows;
        for (const QVariant &row : value.toList())
            rows << QVariant(row.toStringList());
        return rows;
    }
    default:
        return value.toString();
    }
}

void OptionsDialog::store(const QString &key, const QVariant &value)
{
    // Other components read the file through their own short-lived settings objects.
    settings->setValue(key, value);
    settings->sync();
}
