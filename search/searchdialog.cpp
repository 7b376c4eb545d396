/*
 * Puts a dialog in front of one Search object: its tabs, check boxes and scope become an option
 * word, a find text and a replacement. Both quick finds go through prepareSearch(), which hands
 * these over and stops on bad input, then run the search in the current editor and report in the
 * status bar. updateUi() derives from scope and tab which controls can be used, and parks the
 * user's check marks while a value is forced. The quick finds share savedCursor and
 * rememberedRevision to tell whether anything changed since the last search.
 */
#include "search/searchdialog.h"

#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/regex/dregularexpression.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "core/text/ddocument.h"
#include "editor/editor.h"
#include "editor/firstfield.h"
#include "editor/fixedpitchfont.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "search/cardsearchpattern.h"
#include "search/dstatusbar.h"
#include "search/highlightall.h"
#include "search/search.h"
#include "search/widgetbinding.h"
#include "ui_searchdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QStringListModel>
#include <QTextBlock>

// Static, so the first-show step runs once for all instances of the dialog, not once for each.
bool SearchDialog::firstShow = true;
// The user's own check marks, held while updateUi() has the boxes disabled. Being static, they
// outlive a dialog and are shared by all instances.
bool SearchDialog::rememberedRegularExpression = false;
bool SearchDialog::rememberedWrapSearch = false;
bool SearchDialog::rememberedOutputResults = false;

namespace {

// Stands in when the stored limit is zero or negative.
const int defaultMaxLength = 2047;

} // namespace

// The order matters: loadSettings() writes to search, both highlighters, the status bar and the
// history model, so all of them must exist before it runs. mdiArea may be null; the dialog then
// gets no news of open files and its quick finds do nothing.
SearchDialog::SearchDialog(MdiArea *mdiArea, QWidget *parent)
    : QDialog(parent), ui(new Ui::SearchDialog), mdiArea(mdiArea)
{
    // When the resources sit in a static library, the linker may drop their automatic
    // registration. The explicit call registers them, and comes before setupUi() so that the form
    // can already load from them.
    Q_INIT_RESOURCE(search);
    ui->setupUi(this);
    setWindowTitle(QCoreApplication::applicationName() + QLatin1Char(' ') + tr("Search"));
    search = new Search(this);

    statusBar = new DStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    statusBar->setFont(ui->labelStatus->font());
    // The status bar takes the label's place in the layout, then takes in the label itself, so
    // code that sets the label's text keeps working.
    layout()->replaceWidget(ui->labelStatus, statusBar);
    statusBar->addWidget(ui->labelStatus, 1);
    ui->labelStatus->setText(tr("Ready"));
    // Gives the text the same brush in an inactive window as in an active one, so the status does
    // not change colour when the focus moves to an editor.
    QPalette palette = statusBar->palette();
    palette.setBrush(QPalette::Inactive, QPalette::WindowText, palette.brush(QPalette::Active, QPalette::WindowText));
    statusBar->setPalette(palette);

    const QFont font = FixedPitchFont::font(8);
    for (QPlainTextEdit *box : {ui->textFind, ui->textReplace}) {
        box->setFont(font);
        // The tab stop is set in pixels, so eight columns are worked out from the width of a
        // space: an advance of 7 gives 56.
        box->setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
        box->installEventFilter(this);
    }
    findHighlighter = new HighlightAll(ui->textFind->document());
    replaceHighlighter = new HighlightAll(ui->textReplace->document());

    buildMenus();
    connect(ui->pbFindHistory, &QToolButton::clicked, this, &SearchDialog::showHistoryMenu);
    connect(ui->pbReplaceHistory, &QToolButton::clicked, this, &SearchDialog::showHistoryMenu);
    connect(ui->pbFindFavorites, &QToolButton::clicked, this, &SearchDialog::showFavoritesMenu);
    connect(ui->pbReplaceFavorites, &QToolButton::clicked, this, &SearchDialog::showFavoritesMenu);

    // Of all the scopes only folder files start enabled, as they need no open file. The others are
    // switched on by the MdiArea signals connected below and by setModelFile().
    ui->scopeBox->setScopes(ScopeBox::AllScopes);
    ui->scopeBox->setScopesEnabled(ScopeBox::AllScopes, false);
    ui->scopeBox->setScopesEnabled(ScopeBox::FolderFiles, true);
    ui->scopeBox->setModelFilesInFilesVisible(true);

    findHistoryModel = new QStringListModel(this);
    loadSettings(true);
    loadHistory();

    ui->listCards->addItem(CardSearchPattern::allCards);
    ui->listCards->setCurrentRow(0);
    ui->listCards->addItems(CardLibrary::cardNames());

    // One way only: a new find field is copied to the replace field, but the replace field can
    // then be changed without moving the find field.
    connect(ui->sbFindField, QOverload<int>::of(&QSpinBox::valueChanged), ui->sbReplaceField, &QSpinBox::setValue);
    connect(ui->cbTransparency, &QCheckBox::stateChanged, this, &SearchDialog::updateTransparency);
    connect(ui->sliderTransparency, &QSlider::valueChanged, this, &SearchDialog::updateTransparency);
    connect(ui->scopeBox, &ScopeBox::scopeChanged, this, &SearchDialog::updateUi);
    connect(ui->scopeBox, &ScopeBox::modelFileInFilesChanged, this, &SearchDialog::updateUi);
    connect(ui->cbExtendSelection, &QCheckBox::stateChanged, this, &SearchDialog::updateUi);
    connect(ui->tabSearch, &QTabWidget::currentChanged, this, &SearchDialog::updateUi);
    if (mdiArea) {
        // A null file means that no file is active: the name is emptied and the scope disabled.
        connect(mdiArea, &MdiArea::subWindowFileActivated, this, [this](QSharedPointer<DFile> file) {
            ui->scopeBox->setActiveFileName(file ? file->fileInfo.fileName() : QString());
            ui->scopeBox->setScopesEnabled(ScopeBox::ActiveFile, !file.isNull());
        });
        connect(mdiArea, &MdiArea::fileListUpdated, this, [this](const QList<QSharedPointer<DFile>> &files) {
            ui->scopeBox->setAllFilesCount(files.size());
            ui->scopeBox->setScopesEnabled(ScopeBox::AllFiles, !files.isEmpty());
        });
        connect(mdiArea, &MdiArea::activeFileCursorChanged, this, [this](const QTextCursor &cursor) {
            ui->scopeBox->setScopesEnabled(ScopeBox::CurrentSelection, cursor.hasSelection());
        });
    }
    // Whichever way a result goes out, the same member is triggered; Qt allows a receiver to take
    // fewer arguments than the signal carries.
    connect(search, &Search::outputText, this, &SearchDialog::displayOutputRequested);
    connect(search, &Search::outputFile, this, &SearchDialog::displayOutputRequested);
    connect(search, &Search::outputBlockCursor, this, &SearchDialog::displayOutputRequested);
    connect(search, &Search::outputBlockCursors, this, &SearchDialog::displayOutputRequested);
    connect(search, &Search::outputBlockSelections, this, &SearchDialog::displayOutputRequested);
    connect(statusBar, &DStatusBar::fullMessageChanged, this, &SearchDialog::statusMessageChanged);
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this]() { emit helpRequested(objectName()); });
    // Queued, because showEvent() emits dialogShown() before the base handler has run. The resize
    // waits for the event loop, and the layout's minimum size keeps 0 x 0 from being taken
    // literally.
    connect(
        this, &SearchDialog::dialogShown, this, [this]() { resize(0, 0); }, Qt::QueuedConnection);
}

SearchDialog::~SearchDialog()
{
    // The bindings read the check boxes, so saving has to come before the form is deleted.
    if (SettingsTable::persistOptions()) {
        DSettings settings;
        persistedOptions().save(settings);
    }
    delete ui;
}

bool SearchDialog::optionMatchCase() const
{
    return ui->cbMatchCase->isChecked();
}

bool SearchDialog::optionMatchWholeWords() const
{
    return ui->cbMatchWholeWords->isChecked();
}

bool SearchDialog::optionIgnoreComments() const
{
    return ui->cbIgnoreComments->isChecked();
}

bool SearchDialog::optionRegularExpression() const
{
    return ui->cbRegularExpression->isChecked();
}

// A check box emits toggled() only when its state really changes. Setting the value it already has
// therefore emits no optionMatchCaseChanged(), and two controls kept in step through the signal
// and this setter do not loop. The same holds for the three setters below.
void SearchDialog::setOptionMatchCase(bool on)
{
    ui->cbMatchCase->setChecked(on);
}

void SearchDialog::setOptionMatchWholeWords(bool on)
{
    ui->cbMatchWholeWords->setChecked(on);
}

void SearchDialog::setOptionIgnoreComments(bool on)
{
    ui->cbIgnoreComments->setChecked(on);
}

void SearchDialog::setOptionRegularExpression(bool on)
{
    ui->cbRegularExpression->setChecked(on);
}

// Takes the new model file, or null for none. The scope is switched only when a file appears or
// goes away, while the name is updated for every file. Both tests need the previous file, so
// modelFile is assigned last.
void SearchDialog::setModelFile(QSharedPointer<DFile> file)
{
    if (file) {
        ui->scopeBox->setModelFileName(file->fileInfo.fileName());
        if (!modelFile)
            ui->scopeBox->setScopesEnabled(ScopeBox::ModelFiles, true);
    } else if (modelFile) {
        ui->scopeBox->setModelFileName(QString());
        ui->scopeBox->setScopesEnabled(ScopeBox::ModelFiles, false);
    }
    modelFile = file;
}

void SearchDialog::setModelAnchored(bool anchored)
{
    modelAnchored = anchored;
}

// Setting the text raises textChanged(), so it is cut to the length limit and validated just like
// typed text.
void SearchDialog::setFindText(const QString &text)
{
    ui->textFind->setPlainText(text);
}

// Collects the checked boxes into an option word: Match case and Wrap search alone give 0x100 |
// 0x20 = 0x120. A disabled box counts by its check mark too, which is how the values forced by
// updateUi() reach a search. Tag, Replace and the two selection flags have no box here and are
// left to the caller.
int SearchDialog::searchOptions() const
{
    const struct
    {
        const QCheckBox *box;
        Search::Option flag;
    } boxes[] = {{ui->cbMatchCase, Search::MatchCase},
                 {ui->cbMatchWholeWords, Search::MatchWholeWords},
                 {ui->cbRegularExpression, Search::RegularExpression},
                 {ui->cbIgnoreComments, Search::IgnoreComments},
                 {ui->cbReverseDirection, Search::ReverseDirection},
                 {ui->cbWrapSearch, Search::WrapSearch},
                 {ui->cbExtendSelection, Search::ExtendSelection},
                 {ui->cbOutputResults, Search::OutputResults}};
    int options = 0;
    for (const auto &entry : boxes) {
        if (entry.box->isChecked())
            options |= entry.flag;
    }
    return options;
}

CardSearchPattern::Input SearchDialog::cardInput() const
{
    CardSearchPattern::Input input;
    const QList<QListWidgetItem *> selected = ui->listCards->selectedItems();
    for (const QListWidgetItem *item : selected)
        input.cardNames << item->text();
    input.findField = ui->sbFindField->value();
    input.findType = ui->comboFindType->currentIndex();
    input.findText = ui->comboFind->currentText();
    input.replaceField = ui->sbReplaceField->value();
    input.replaceType = ui->comboReplaceType->currentIndex();
    input.replaceText = ui->comboReplace->currentText();
    return input;
}

// Returns the find pattern, or, with *ok false, the message to show instead of it. The card inputs
// count only while the dialog is visible on the card tab; a quick find with the dialog hidden uses
// the find box, whichever tab was last open. An empty find box is an error.
QString SearchDialog::cardFindPattern(bool *ok, bool replaceLayout)
{
    if (!isVisible() || ui->tabSearch->currentWidget() != ui->tabCards) {
        const QString text = ui->textFind->toPlainText();
        *ok = !text.isEmpty();
        return *ok ? text : tr("Nothing to find");
    }
    return CardSearchPattern::findPattern(cardInput(), replaceLayout, ok);
}

// Follows the same convention as cardFindPattern(), but an empty replacement box is accepted: it
// replaces matches with nothing.
QString SearchDialog::cardReplacePattern(bool *ok)
{
    if (ui->tabSearch->currentWidget() != ui->tabCards) {
        *ok = true;
        return ui->textReplace->toPlainText();
    }
    return CardSearchPattern::replaceTemplate(cardInput(), ok);
}

// Loads search with the options, the find text and, with Replace, the replacement. On bad input it
// tells the user and returns false, and the caller must not search. By then the options, and
// perhaps the find text, have already been handed over.
bool SearchDialog::prepareSearch(int options, bool replaceLayout)
{
    // A hidden dialog cannot sensibly own a message box, so a quick find shows it over the parent
    // window.
    QWidget *boxParent = isVisible() ? static_cast<QWidget *>(this) : parentWidget();
    search->setOptions(options);
    bool ok = false;
    // With Replace the replace layout is used whatever the caller passed, so that pattern and
    // replacement template are built for each other.
    const QString pattern = cardFindPattern(&ok, replaceLayout || (options & Search::Replace));
    if (!ok) {
        QMessageBox::warning(boxParent, windowTitle(), tr("Input Error - 'Find What:'\n") + pattern);
        return false;
    }
    search->setFindText(pattern);
    // expression() brings the expression up to date, so it has to be read after both the options
    // and the find text are set.
    if (options & Search::RegularExpression) {
        const DRegularExpression expression = search->expression();
        if (!expression.isValid()) {
            QMessageBox::information(boxParent, windowTitle(),
                                     tr("Regular expression is invalid!\n\nError: %1\nPosition: %2")
                                         .arg(expression.errorString())
                                         .arg(expression.patternErrorOffset()));
            return false;
        }
    }
    if (options & Search::Replace) {
        const QString replacement = cardReplacePattern(&ok);
        if (!ok) {
            QMessageBox::warning(this, windowTitle(), tr("Input Error - 'Replace With:'\n") + replacement);
            return false;
        }
        search->setReplaceText(replacement);
    }
    return true;
}

// Shows a regular-expression error while the user types, as a tool tip and a red wave under the
// character concerned. Earlier marks are cleared first, so a corrected pattern, or switching the
// option off, leaves none behind.
void SearchDialog::validateExpression()
{
    ui->textFind->setToolTip(QString());
    ui->textFind->setExtraSelections({});
    if (!ui->cbRegularExpression->isChecked())
        return;
    const QString text = ui->textFind->toPlainText();
    // The expression that a search will run, whole-word and comment options included.
    const DRegularExpression expression = Search::expressionFor(text, searchOptions());
    if (expression.isValid())
        return;
    ui->textFind->setToolTip(tr("Regex error: %1").arg(expression.errorString()));
    // The offset is forced into the text, as the error may be reported outside it. An error at the
    // very end has no character to underline, so the mark moves back by one: offset 3 in a text of
    // 3 characters becomes 2. In an empty text it stays 0 and nothing is underlined.
    int offset = qBound(0, expression.patternErrorOffset(), text.size());
    if (offset == text.size() && offset > 0)
        --offset;
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(ui->textFind->document());
    mark.cursor.setPosition(offset);
    mark.cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark.format.setUnderlineColor(Qt::red);
    ui->textFind->setExtraSelections({mark});
}

// Cuts the box to maxTextLength characters, keeping the start: with a limit of 2047, a text of
// 3000 loses its last 953.
void SearchDialog::checkTextLength(QPlainTextEdit *box)
{
    const QString text = box->toPlainText();
    if (text.size() <= maxTextLength)
        return;
    // This raises textChanged() and so enters this method again through the slot; the second pass
    // finds the text within the limit and returns. setPlainText() also clears the undo history and
    // resets the cursor, hence the move to the end.
    box->setPlainText(text.left(maxTextLength));
    box->moveCursor(QTextCursor::End);
    showStatus(tr("Max text length exceeded (%1 characters - adjust in settings).").arg(maxTextLength), statusTimeout);
}

// Brings all controls in line with the scope, the tab and Extend selection. It can run any number
// of times in a row without losing the user's check marks, since forceBox() and releaseBox() act
// on a change of state only.
void SearchDialog::updateUi()
{
    const int scope = ui->scopeBox->currentScope();
    const bool inFiles = scope == ScopeBox::ModelFiles && ui->scopeBox->inFiles();
    // The scope is tested as a bit against masks. A scope of 0x8, when not searching in files,
    // allows Find Next (0x8 & 0xE) and Tag All (0x8 & 0xF), but not Reverse direction, as 0x8 &
    // 0x6 is 0.
    const bool next = (scope & 0xE) && !inFiles;
    ui->pbFindNext->setEnabled(next);
    ui->pbTagNext->setEnabled(next);
    ui->pbReplaceNext->setEnabled(next);
    ui->pbFindAll->setEnabled(scope & 0x1F);
    ui->pbReplaceAll->setEnabled(scope & 0x1F);
    ui->pbTagAll->setEnabled((scope & 0xF) && !inFiles);
    ui->cbReverseDirection->setEnabled(scope & 0x6);
    ui->cbExtendSelection->setEnabled(scope == ScopeBox::ActiveFile);
    // Every letter of Replace All is another control's: it takes the "e" while Extend selection,
    // whose letter it is, cannot be used.
    ui->pbReplaceAll->setText(ui->cbExtendSelection->isEnabled() ? tr("Replace All") : tr("R&eplace All"));

    // The pattern built from the card inputs is run as a regular expression, so the option is
    // forced on while that tab is current.
    if (ui->tabSearch->currentWidget() == ui->tabCards)
        forceBox(ui->cbRegularExpression, true, &rememberedRegularExpression);
    else
        releaseBox(ui->cbRegularExpression, rememberedRegularExpression);

    // Wrapping can be chosen only for the active file without Extend selection. In another scope
    // the box is disabled with its mark left as it is; with Extend selection it is also cleared.
    // The mark is remembered only while the box is still enabled, so going from one of these
    // states to the other keeps the user's choice.
    QCheckBox *wrap = ui->cbWrapSearch;
    if (scope != ScopeBox::ActiveFile) {
        if (wrap->isEnabled()) {
            rememberedWrapSearch = wrap->isChecked();
            wrap->setEnabled(false);
        }
    } else if (ui->cbExtendSelection->isChecked()) {
        forceBox(wrap, false, &rememberedWrapSearch);
    } else {
        releaseBox(wrap, rememberedWrapSearch);
    }

    if (scope == ScopeBox::FolderFiles || inFiles)
        forceBox(ui->cbOutputResults, true, &rememberedOutputResults);
    else
        releaseBox(ui->cbOutputResults, rememberedOutputResults);
}

// The enabled state doubles as the marker for "not forced yet". Only the first call stores the
// user's mark; a repeated one finds the box disabled and does not overwrite it with the forced
// value. If Output results was off, it is remembered as off, forced on through any number of
// updates, and set back to off by releaseBox().
void SearchDialog::forceBox(QCheckBox *box, bool checked, bool *remembered)
{
    if (box->isEnabled()) {
        *remembered = box->isChecked();
        box->setEnabled(false);
    }
    box->setChecked(checked);
}

// Ends a forced state. An enabled box is left alone, otherwise each update would replace the
// user's latest choice with an old remembered one.
void SearchDialog::releaseBox(QCheckBox *box, bool remembered)
{
    if (box->isEnabled())
        return;
    box->setChecked(remembered);
    box->setEnabled(true);
}

// The slider holds percent: 70 becomes an opacity of 0.7. Unchecking makes the window opaque but
// leaves the slider's value for the next time.
void SearchDialog::updateTransparency()
{
    const bool on = ui->cbTransparency->isChecked();
    ui->sliderTransparency->setEnabled(on);
    setWindowOpacity(on ? ui->sliderTransparency->value() / 100.0 : 1.0);
}

// Gives Tab and Return their own meaning in the find and replace boxes. Ctrl+Tab and Ctrl+Return
// insert the two-character escapes \t and \n, Shift+Return inserts a real line break, and plain
// Return moves the focus to the box's Next button. Returning true keeps the key from the box,
// which would otherwise insert its own character.
bool SearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched != ui->textFind && watched != ui->textReplace) || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *box = static_cast<QPlainTextEdit *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries the keypad modifier; without removing it, Ctrl with that key
    // would fail the exact comparison with ControlModifier.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        box->insertPlainText(QStringLiteral("\\t"));
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    if (modifiers == Qt::ControlModifier)
        box->insertPlainText(QStringLiteral("\\n"));
    else if (modifiers & Qt::ShiftModifier)
        box->insertPlainText(QStringLiteral("\n"));
    else
        (box == ui->textFind ? ui->pbFindNext : ui->pbReplaceNext)->setFocus(Qt::TabFocusReason);
    return true;
}

// The first show starts from the active file. Later ones go back to the scope in use at the last
// close, provided it is still enabled, as files may have been closed in the meantime.
void SearchDialog::showEvent(QShowEvent *event)
{
    if (firstShow) {
        ui->scopeBox->setCurrentScope(ScopeBox::ActiveFile);
        ui->scopeBox->selectEnabledScope();
        emit dialogShown();
        firstShow = false;
    } else if (scopeAtClose & ui->scopeBox->enabledScopes()) {
        ui->scopeBox->setCurrentScope(scopeAtClose);
    }
    updateUi();
    FirstField::focus(this);
    QDialog::showEvent(event);
}

// Keeps the scope for the next show and removes the selections set in all open editors.
void SearchDialog::closeEvent(QCloseEvent *event)
{
    scopeAtClose = ui->scopeBox->currentScope();
    if (mdiArea) {
        const QList<MdiSubWindow *> windows = mdiArea->subWindowList();
        for (MdiSubWindow *window : windows)
            window->editor->clearSelections();
    }
    // The base handler rejects a shown dialog, which emits rejected(); a hidden one it only closes.
    if (!isVisible())
        emit rejected();
    QDialog::closeEvent(event);
}

void SearchDialog::reloadSettings()
{
    loadSettings(false);
}

// Applies the stored settings to the search, the highlighters, the history and the length limits.
// initOptions is true only from the constructor; a later reload leaves the check boxes as the user
// has set them.
void SearchDialog::loadSettings(bool initOptions)
{
    const DSettings settings;
    // findFormat() returns a reference, so this changes the format inside search, which is then
    // passed on to the highlighter.
    search->findFormat().setBackground(SettingsTable::findColor());
    search->replaceFormat().setBackground(SettingsTable::replaceColor());
    findHighlighter->setFormat(search->findFormat());
    replaceHighlighter->setFormat(search->replaceFormat());
    findHighlighter->rehighlight();
    replaceHighlighter->rehighlight();

    historyLimit = SettingsTable::historyLimit();
    // A lowered limit drops entries from the end of the list, before the model and the menu are
    // filled from it.
    while (findHistory.size() > historyLimit)
        findHistory.removeLast();
    findHistoryModel->setStringList(findHistory);
    rebuildHistoryMenu();
    ui->comboFind->setMaxCount(historyLimit);
    ui->comboReplace->setMaxCount(historyLimit);
    ui->scopeBox->loadSettings();

    // The new limit has to be in place before the two checks, which cut the texts by it.
    maxTextLength = storedMaxTextLength();
    checkTextLength(ui->textFind);
    checkTextLength(ui->textReplace);
    ui->comboFind->lineEdit()->setMaxLength(maxTextLength);
    ui->comboReplace->lineEdit()->setMaxLength(maxTextLength);

    if (initOptions && SettingsTable::persistOptions())
        persistedOptions().load(settings);
}

// One list serves both loading and saving, so an option added here is persisted both ways. The
// bindings refer to the live check boxes and must not be used once the form is deleted.
SettingBindings SearchDialog::persistedOptions() const
{
    const auto key = [](SettingsTable::Key key) { return SettingsTable::key(key); };
    using K = SettingsTable::Key;
    return {WidgetBinding::checked(ui->cbMatchCase, key(K::MatchCase)),
            WidgetBinding::checked(ui->cbMatchWholeWords, key(K::MatchWholeWords)),
            WidgetBinding::checked(ui->cbIgnoreComments, key(K::IgnoreComments)),
            WidgetBinding::checked(ui->cbRegularExpression, key(K::RegularExpression)),
            WidgetBinding::checked(ui->cbReverseDirection, key(K::ReverseDirection)),
            WidgetBinding::checked(ui->cbWrapSearch, key(K::WrapSearch)),
            WidgetBinding::checked(ui->cbExtendSelection, key(K::ExtendSelection)),
            WidgetBinding::checked(ui->cbOutputResults, key(K::OutputResults))};
}

int SearchDialog::storedMaxTextLength()
{
    // A missing or unusable limit would cut every text to nothing.
    const int length = SettingsTable::maxLength();
    return length > 0 ? length : defaultMaxLength;
}

void SearchDialog::showStatus(const QString &text, int timeout)
{
    statusBar->showFullMessage(text, timeout);
}

// Null without an MdiArea or an open subwindow; callers have to test for it.
Editor *SearchDialog::currentEditor() const
{
    MdiSubWindow *window = mdiArea ? mdiArea->currentSubWindow() : nullptr;
    return window ? window->editor : nullptr;
}

// Finds the next match in the current editor, with the dialog's options except that it always
// wraps, never extends the selection or writes output, and takes its direction from the argument
// instead of the check box.
void SearchDialog::quickFindNext(bool reverse, bool highlightAll)
{
    // Quick find works on an open file only.
    Editor *editor = currentEditor();
    if (!editor)
        return;
    int options = (searchOptions() & ~(Search::ExtendSelection | Search::OutputResults)) | Search::WrapSearch;
    if (reverse)
        options |= Search::ReverseDirection;
    else
        options &= ~Search::ReverseDirection;
    if (!prepareSearch(options, true))
        return;

    // Both flags compare with the last find-next, so they must be read after prepareSearch() has
    // set the new text and options and before searchNextInEditor() runs.
    const bool changed = search->findTextHasChanged() || search->optionsHaveChanged();
    // The same search has just failed and nothing has moved since, so the user gets a message box
    // instead of another futile run. isCopyOf() is stricter than comparing positions: it holds
    // only while neither cursor has moved since the copy. After a stop at a limit the status shows
    // the report instead, so the search does run again.
    if (statusBar->fullMessage() == search->notFoundText() && !changed && editor->editCursor().isCopyOf(savedCursor)) {
        QMessageBox::information(parentWidget(), windowTitle(), tr("Nothing found."));
        return;
    }
    // Highlighting the whole text again is needed only when the find text, the options, the
    // document or its revision differs; pressing find next repeatedly in an unedited file skips
    // it.
    if (highlightAll
        && (changed || editor->document() != savedCursor.document()
            || editor->document()->revision() != rememberedRevision)) {
        search->searchAllInEditor(editor, false, false);
        rememberedRevision = editor->document()->revision();
    }

    // A wrap is recognised by the cursor not advancing. Forward from 120 to 15 has wrapped, and so
    // has 120 to 120, where the only match was found again after a full round. In reverse the
    // comparison is turned around.
    const int before = editor->editCursor().position();
    if (search->searchNextInEditor(editor)) {
        const int after = editor->editCursor().position();
        QString text = tr("Found next");
        if (reverse && after >= before) {
            text += tr(" (wrapped to end of file)");
            QApplication::beep();
        } else if (!reverse && before >= after) {
            text += tr(" (wrapped to beginning of file)");
            QApplication::beep();
        }
        showStatus(text + QLatin1Char('.'), statusTimeout);
    } else {
        // After a stop at a limit, "not found" would claim too much, since part of the text was
        // passed over; the report takes precedence.
        showStatus(search->limitReached() ? search->limitReport() : search->notFoundText(), statusTimeout);
        QApplication::beep();
    }
    // Taken after the search, so that the next call can tell whether the cursor or the document
    // has changed.
    savedCursor = editor->editCursor();
    if (appendHistory(false))
        saveHistory();
}

// Highlights every match in the current editor and shows the count. With checkFirst it returns
// early if find text, options, document and revision are all unchanged, as the highlights are then
// still current.
void SearchDialog::quickFindAll(bool checkFirst)
{
    Editor *editor = currentEditor();
    if (!editor)
        return;
    if (!prepareSearch(searchOptions() & ~Search::OutputResults, true))
        return;
    if (checkFirst && !search->findTextHasChanged() && !search->optionsHaveChanged()
        && editor->document() == savedCursor.document() && editor->document()->revision() == rememberedRevision)
        return;
    rememberedRevision = editor->document()->revision();
    const int count = search->searchAllInEditor(editor, false, false);
    // A stop at a limit makes the count incomplete, so the report is shown instead. In the count
    // message arg() fills the lowest-numbered marker present, so the number lands in %2 although
    // there is no %1.
    if (search->limitReached())
        showStatus(search->limitReport(), statusTimeout);
    else
        showStatus(count ? tr("Found %2 occurrence(s) in active file").arg(count) : search->notFoundText(),
                   resultTimeout);
    if (appendHistory(false))
        saveHistory();
}

// This and the slots below are connected by setupUi() through their names, on_<object>_<signal>.
// Renaming a widget or a slot breaks the link without a compile error. In searchNext() and
// searchAll() the first flag stands for tagging and the second for replacing; both false is a
// plain find.
void SearchDialog::on_pbFindNext_clicked()
{
    searchNext(false, false);
}

void SearchDialog::on_pbTagNext_clicked()
{
    searchNext(true, false);
}

void SearchDialog::on_pbReplaceNext_clicked()
{
    searchNext(false, true);
}

void SearchDialog::on_pbFindAll_clicked()
{
    searchAll(false, false);
}

void SearchDialog::on_pbTagAll_clicked()
{
    searchAll(true, false);
}

void SearchDialog::on_pbReplaceAll_clicked()
{
    searchAll(false, true);
}

void SearchDialog::on_pbClose_clicked()
{
    close();
}

// No validation here, unlike in the three handlers below: letter case does not decide whether a
// pattern compiles, while the other options change the expression that is checked.
void SearchDialog::on_cbMatchCase_toggled(bool checked)
{
    emit optionMatchCaseChanged(checked);
}

void SearchDialog::on_cbMatchWholeWords_toggled(bool checked)
{
    emit optionMatchWholeWordsChanged(checked);
    validateExpression();
}

void SearchDialog::on_cbIgnoreComments_toggled(bool checked)
{
    emit optionIgnoreCommentsChanged(checked);
    validateExpression();
}

void SearchDialog::on_cbRegularExpression_toggled(bool checked)
{
    emit optionRegularExpressionChanged(checked);
    validateExpression();
}

// The length check goes first, so that the validation reads the text as it stands after any cut.
void SearchDialog::on_textFind_textChanged()
{
    checkTextLength(ui->textFind);
    validateExpression();
}

void SearchDialog::on_textReplace_textChanged()
{
    checkTextLength(ui->textReplace);
}
