/*
 * Ties the quick find box and its option actions to the search dialog, which holds the find text
 * and options and starts the searches. buildSearchDialog must run first, since the handlers here
 * work through that dialog. A quick find copies the box's text into the dialog and then asks it to
 * search; found lines come back as signals to the "Search Results" output, and messages to the
 * status bar. While the Find action is checked, the dialog takes over: the box is disabled and its
 * status connection is cut until the action is unchecked.
 */
#include "app/mainwindow.h"

#include "app/help.h"
#include "app/optionsdialog.h"
#include "editor/editor.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/output.h"
#include "editor/warnedtext.h"
#include "modeltree/modeltree.h"
#include "search/batchsearch.h"
#include "search/search.h"
#include "search/searchdialog.h"
#include "ui_mainwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QStatusBar>
#include <QStringListModel>
#include <QTimer>

// Connects the dialog to the model tree, the options dialog, the results output and the help, so
// those objects must exist before this is called.
void MainWindow::buildSearchDialog()
{
    searchDialog = new SearchDialog(mdiArea, this);
    Search *engine = searchDialog->search;
    connect(searchDialog, &QDialog::rejected, this, &MainWindow::uncheckFindAction);
    connect(modelTree, &ModelTree::modelFileChanged, searchDialog, &SearchDialog::setModelFile);
    connect(modelTree, &ModelTree::modelAnchorChanged, searchDialog, &SearchDialog::setModelAnchored);
    connect(searchDialog, &SearchDialog::modelAnchorRequested, modelTree, &ModelTree::setAnchor);
    connect(engine, &Search::outputText, searchResults, &Output::appendText);
    connect(engine, &Search::outputFile, searchResults, &Output::appendFile);
    connect(engine, &Search::outputBlockCursor, searchResults, &Output::appendBlockCursor);
    // The signal carries a QVector of cursors and the output is given a list, so a lambda converts
    // between them instead of a direct connection.
    connect(engine, &Search::outputBlockCursors, searchResults,
            [this](const QString &path, const QVector<QTextCursor> &cursors, const QString &format,
                   const QTextCharFormat &charFormat) {
                searchResults->appendBlockCursors(path, cursors.toList(), format, charFormat);
            });
    connect(engine, &Search::outputBlockSelections, searchResults, &Output::appendBlockSelections);
    connect(searchDialog, &SearchDialog::displayOutputRequested, this, &MainWindow::showSearchResults);
    connect(options, &OptionsDialog::searchOptionsChanged, searchDialog, &SearchDialog::reloadSettings);
    connect(options, &OptionsDialog::searchHistoryCleared, searchDialog, &SearchDialog::clearHistory);
    connect(options, &OptionsDialog::searchFavoritesCleared, searchDialog, &SearchDialog::clearFavorites);
    connect(searchDialog, &SearchDialog::helpRequested, help.data(), &Help::showHelpForKeyword);
    // The handle is kept so that on_actionSearchFind_toggled can cut just this connection while
    // the dialog is open.
    quickFindStatusConnection
        = connect(searchDialog, &SearchDialog::statusMessageChanged, this, &MainWindow::updateQuickFindStatus);
    // An option changed in the dialog moves the matching action. setChecked raises toggled but not
    // triggered, so the on_..._triggered handlers below stay out of it and the change does not
    // travel back.
    connect(searchDialog, &SearchDialog::optionMatchCaseChanged, ui->actionSearchQuickFindMatchCase,
            &QAction::setChecked);
    connect(searchDialog, &SearchDialog::optionMatchWholeWordsChanged, ui->actionSearchQuickFindMatchWholeWords,
            &QAction::setChecked);
    connect(searchDialog, &SearchDialog::optionIgnoreCommentsChanged, ui->actionSearchQuickFindIgnoreComments,
            &QAction::setChecked);
    connect(searchDialog, &SearchDialog::optionRegularExpressionChanged, ui->actionSearchQuickFindRegularExpression,
            &QAction::setChecked);
    connect(options, &OptionsDialog::searchOptionsChanged, this, &MainWindow::updateQuickFindMaxLength);

    // The connections above report later changes only, so the dialog's present options are copied
    // to the actions once.
    ui->actionSearchQuickFindMatchCase->setChecked(searchDialog->optionMatchCase());
    ui->actionSearchQuickFindMatchWholeWords->setChecked(searchDialog->optionMatchWholeWords());
    ui->actionSearchQuickFindIgnoreComments->setChecked(searchDialog->optionIgnoreComments());
    ui->actionSearchQuickFindRegularExpression->setChecked(searchDialog->optionRegularExpression());
}

void MainWindow::uncheckFindAction()
{
    // If the user dismissed the dialog, this raises toggled(false), and that handler gives the
    // quick find box back. If the handler itself closed the dialog, the action is already
    // unchecked, nothing is raised and the round trip ends here.
    ui->actionSearchFind->setChecked(false);
}

void MainWindow::showSearchResults()
{
    dockSearchResults->show();
    dockSearchResults->raise();
    searchResults->centerCursor();
}

// Makes the box share the dialog's find history. The early return also keeps a second call from
// connecting the reset signals twice, which would run the keep and restore steps twice for each
// reset.
void MainWindow::bindQuickFindHistory()
{
    QComboBox *box = ui->comboSearchQuickFind;
    if (box->model() == searchDialog->findHistoryModel)
        return;
    box->setModel(searchDialog->findHistoryModel);
    // Taking a model can put its first entry into an editable box, so the text is emptied again.
    box->clearEditText();
    // The popup is made at least as wide as its entries ask for, even where the box itself is
    // narrower.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0));
    // After the box's own connections, so that they run once the box has taken the reset.
    connect(searchDialog->findHistoryModel, &QAbstractItemModel::modelAboutToBeReset, this,
            &MainWindow::keepQuickFindText);
    connect(searchDialog->findHistoryModel, &QAbstractItemModel::modelReset, this, &MainWindow::restoreQuickFindText);
}

void MainWindow::keepQuickFindText()
{
    quickFindText = ui->comboSearchQuickFind->currentText();
    // Tells on_comboSearchQuickFind_editTextChanged that an empty text during the reset is not the
    // user clearing the box; otherwise the editor would lose its selections.
    quickFindRestoring = true;
}

void MainWindow::restoreQuickFindText()
{
    QComboBox *box = ui->comboSearchQuickFind;
    box->setCurrentText(quickFindText);
    box->setCurrentIndex(box->findText(quickFindText, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Lowered only after the box has been changed, so that the text changes made above still count
    // as part of the reset.
    quickFindRestoring = false;
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0));
}

void MainWindow::updateQuickFindMaxLength()
{
    // Reads the stored setting, not the dialog. A text already in the box that is longer than the
    // new limit is cut to it.
    ui->comboSearchQuickFind->lineEdit()->setMaxLength(SearchDialog::storedMaxTextLength());
}

void MainWindow::updateQuickFindStatus(const QString &message)
{
    // As long as the outcomes of the window's other commands.
    statusBar()->showMessage(message, 10000);
    // The warning depends on the message being equal to the engine's own not-found text, so a
    // status message worded differently passes false here.
    WarnedText::show(ui->comboSearchQuickFind, message == searchDialog->search->notFoundText());
}

// The result is null when no subwindow is current, so callers test it before use.
Editor *MainWindow::quickFindEditor() const
{
    MdiSubWindow *window = mdiArea->currentSubWindow();
    return window ? window->editor : nullptr;
}

void MainWindow::quickFindNext(bool backward)
{
    // The dialog searches for its own find text, so the box's text has to be handed over before
    // the search starts.
    searchDialog->setFindText(ui->comboSearchQuickFind->currentText());
    searchDialog->quickFindNext(backward, ui->actionSearchQuickFindAll->isChecked());
}

// Serves both the All action and the option handlers. With checked true and "GRID" in the box, all
// matches are searched for; with checked false, or with an empty box, the current editor's
// selections are cleared instead.
void MainWindow::quickFindAll(bool checked)
{
    const QString text = ui->comboSearchQuickFind->currentText();
    searchDialog->setFindText(text);
    if (checked && !text.isEmpty())
        searchDialog->quickFindAll(false);
    else if (Editor *editor = quickFindEditor())
        editor->clearSelections();
}

void MainWindow::on_comboSearchQuickFind_activated(int index)
{
    Q_UNUSED(index)
    // Return activates the box twice when the search resets the history in between (once for the
    // return, once for the end of the editing, which also drops the selection): one key, one
    // search, and the text selected once the key is done.
    if (quickFindActivated)
        return;
    quickFindActivated = true;
    // A zero timer fires once control is back in the event loop, so the flag still holds when the
    // same key activates the box a second time.
    QTimer::singleShot(0, this, [this]() {
        quickFindActivated = false;
        ui->comboSearchQuickFind->lineEdit()->selectAll();
    });
    // Shift alone searches backwards. The modifiers are compared as a whole, so Ctrl+Shift
    // searches forwards.
    quickFindNext(QApplication::keyboardModifiers() == Qt::ShiftModifier);
    ui->comboSearchQuickFind->lineEdit()->selectAll();
}

void MainWindow::on_comboSearchQuickFind_editTextChanged(const QString &text)
{
    ui->actionSearchQuickFindNext->setEnabled(!text.isEmpty());
    ui->actionSearchQuickFindPrevious->setEnabled(!text.isEmpty());
    // Selections are dropped only when the box is emptied outside a history reset and the dialog
    // is hidden. The pointer test covers text changes that come before buildSearchDialog has run.
    if (text.isEmpty() && !quickFindRestoring && searchDialog && searchDialog->isHidden()) {
        if (Editor *editor = quickFindEditor())
            editor->clearSelections();
    }
}

void MainWindow::on_actionSearchQuickFindNext_triggered()
{
    quickFindNext(false);
}

void MainWindow::on_actionSearchQuickFindPrevious_triggered()
{
    quickFindNext(true);
}

void MainWindow::on_actionSearchQuickFindAll_triggered(bool checked)
{
    quickFindAll(checked);
}

// Runs for the user's own click, not for setChecked. The option goes to the dialog first, so that
// the repeated search uses it; with the All action off, the selections found under the old option
// are cleared. The three handlers after this one work the same way.
void MainWindow::on_actionSearchQuickFindMatchCase_triggered(bool checked)
{
    searchDialog->setOptionMatchCase(checked);
    quickFindAll(ui->actionSearchQuickFindAll->isChecked());
}

void MainWindow::on_actionSearchQuickFindMatchWholeWords_triggered(bool checked)
{
    searchDialog->setOptionMatchWholeWords(checked);
    quickFindAll(ui->actionSearchQuickFindAll->isChecked());
}

void MainWindow::on_actionSearchQuickFindIgnoreComments_triggered(bool checked)
{
    searchDialog->setOptionIgnoreComments(checked);
    quickFindAll(ui->actionSearchQuickFindAll->isChecked());
}

void MainWindow::on_actionSearchQuickFindRegularExpression_triggered(bool checked)
{
    searchDialog->setOptionRegularExpression(checked);
    quickFindAll(ui->actionSearchQuickFindAll->isChecked());
}

void MainWindow::on_actionSearchQuickFind_triggered()
{
    Editor *editor = activeEditor();
    if (!editor)
        return;
    QComboBox *box = ui->comboSearchQuickFind;
    box->setFocus(Qt::OtherFocusReason);
    // With nothing selected in the editor this empties the box, so an older search text is not
    // used again.
    box->setCurrentText(editor->editCursor().selectedText());
    box->lineEdit()->selectAll();
    // With the All action checked, the selected text is searched for throughout; otherwise the
    // search goes forward to the next match.
    if (ui->actionSearchQuickFindAll->isChecked())
        quickFindAll(true);
    else
        quickFindNext(false);
}

void MainWindow::on_actionSearchFind_toggled(bool on)
{
    QComboBox *box = ui->comboSearchQuickFind;
    if (on) {
        searchDialog->show();
        searchDialog->raise();
        searchDialog->activateWindow();
        disconnect(quickFindStatusConnection);
        // A default palette takes away colours set on the box, so a warning from an earlier search
        // does not stay on it while it is disabled.
        box->setPalette(QPalette());
        box->setEnabled(false);
        ui->actionSearchQuickFindNext->setEnabled(false);
        ui->actionSearchQuickFindPrevious->setEnabled(false);
        return;
    }
    searchDialog->close();
    // Cutting the connection before making it again leaves one at most, so a message is not
    // handled twice. Disconnecting a handle that is already cut does no harm.
    disconnect(quickFindStatusConnection);
    quickFindStatusConnection
        = connect(searchDialog, &SearchDialog::statusMessageChanged, this, &MainWindow::updateQuickFindStatus);
    // Subwindows may have been opened or closed while the dialog was up, so the box is enabled by
    // what is current now, not by its earlier state.
    const bool hasWindow = mdiArea->currentSubWindow() != nullptr;
    box->setEnabled(hasWindow);
    ui->actionSearchQuickFindNext->setEnabled(hasWindow);
    ui->actionSearchQuickFindPrevious->setEnabled(hasWindow);
}

// Batch search works through the search dialog's engine, whose lines already reach "Search Results"
// and bring it forward: the dialog gets no output connection of its own.
void MainWindow::on_actionToolsBatchSearch_triggered()
{
    if (!batchSearch) {
        batchSearch = new BatchSearch(mdiArea, searchDialog->search, this);
        // Kept inside the test so that the dialog's signals are connected once, however often the
        // command runs.
        connectToolDialog(batchSearch);
    }
    batchSearch->exec();
}
