/*
 * Builds the main window, connects its parts and keeps its layout between runs. The constructor
 * has buildWindow() create the form's additions, the status bar, the editor area, the docks and
 * the dialogs, then restores the saved layout or works out one for a first start. After that,
 * signals carry the work: the editor area reports files, cursor and messages, and the docks send
 * requests back to it. Showing the window queues afterShown() for the last pieces. The status bar
 * is shared by passing messages, the progress strip and a lasting card library error, with
 * progressShown deciding between the last two.
 */
#include "app/mainwindow.h"

#include "app/capslock.h"
#include "app/clicklabel.h"
#include "app/contextmenukey.h"
#include "app/dweb.h"
#include "app/help.h"
#include "app/optionsdialog.h"
#include "core/card/cardlibrary.h"
#include "core/card/dcard.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/settingstable.h"
#include "editor/cardhelper.h"
#include "editor/editor.h"
#include "editor/filebrowser.h"
#include "editor/filelist.h"
#include "editor/mdiarea.h"
#include "editor/mdisubwindow.h"
#include "editor/output.h"
#include "editor/outputhighlighter.h"
#include "editor/progresswidget.h"
#include "modeltree/exportmenu.h"
#include "modeltree/modeltree.h"
#include "search/searchdialog.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVector>
#include <QWhatsThis>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    Q_INIT_RESOURCE(mainwindow);
    buildWindow();

    if (SettingsTable::mainWindowReset())
        SettingsTable::setMainWindowReset(false);
    // Returns false for empty or unusable data, as on a first start. The geometry comes before the
    // docks because their first sizes are worked out from the size of the window.
    if (!restoreGeometry(SettingsTable::mainWindowGeometry()))
        fitFirstStartGeometry();
    // Docks and tool bars are matched by object name, so they must have been built by now. The
    // version 0 must equal the one given to saveState() in closeEvent(), or the saved state is
    // refused.
    if (!restoreState(SettingsTable::mainWindowState(), 0))
        fitFirstStartDocks();
}

MainWindow::~MainWindow()
{
    // A window built and never closed still has its help window.
    delete help.data();
    // Closing the windows below emits activations and edits: none may reach a window without its form.
    disconnect(mdiArea, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    connectEditor(nullptr);
    // Frees the form's table of pointers. The widgets are children of the window and are deleted
    // by the base class afterwards.
    delete ui;
}

// The order of the steps matters. The card library is loaded before the status bar is built, which
// shows its error; the options dialog and the editor area exist before the docks, which connect to
// both; and updateUi() runs once these parts are there.
void MainWindow::buildWindow()
{
    ui->setupUi(this);
    qApp->installEventFilter(new ContextMenuKey(this));

    // What's This for window managers that draw no context-help button: the topic of the
    // active window (see event()), from any window of the program. Qt's action, with its icon and
    // Shift+F1, but plainly entering the mode: event() has left it again before the action's own
    // handler would mark it as the mode's action.
    QAction *whatsThis = QWhatsThis::createAction(this);
    disconnect(whatsThis, &QAction::triggered, nullptr, nullptr);
    whatsThis->setCheckable(false);
    connect(whatsThis, &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
    whatsThis->setObjectName(QStringLiteral("actionHelpWhatsThis"));
    whatsThis->setText(tr("&What's This?"));
    // With this context the shortcut also works while another window of the program is active.
    whatsThis->setShortcutContext(Qt::ApplicationShortcut);
    ui->menuHelp->insertAction(ui->actionHelpSupport, whatsThis);

    // Runs after the What's This action has its text, so that one is covered too. The view actions
    // of the docks are made later and are not touched here.
    const QList<QAction *> formActions = findChildren<QAction *>();
    for (QAction *action : formActions)
        action->setStatusTip(action->toolTip());

    help = new Help;

    options = new OptionsDialog(this);
    // Qt calls slots in the order they were connected. This connection is made before the card
    // helper's in buildDocks(), so the library of the new version is loaded by the time the helper
    // hears of the change.
    connect(
        options, &OptionsDialog::nastranVersionChanged, options, [this] { loadCardLibrary(); }, Qt::DirectConnection);
    connect(options, &OptionsDialog::helpRequested, help, &Help::showHelpForKeyword);

    CardLibrary::load();
    options->showLibraryError();

    QMenu *toolBars = ui->menuView->addMenu(tr("&Toolbars"));
    toolBars->addAction(ui->toolBarFile->toggleViewAction());
    toolBars->addAction(ui->toolBarEdit->toggleViewAction());
    toolBars->addAction(ui->toolBarSearch->toggleViewAction());
    toolBars->addAction(ui->toolBarView->toggleViewAction());
    ui->menuView->addSeparator();

    // These replace shortcuts set in the form. An action gets the platform's first binding for its
    // key, and none at all where the platform defines no binding.
    const QList<QPair<QAction *, QKeySequence::StandardKey>> standardKeys = {
        {ui->actionFileNew, QKeySequence::New},
        {ui->actionFileOpen, QKeySequence::Open},
        {ui->actionFileSave, QKeySequence::Save},
        {ui->actionFileSaveAs, QKeySequence::SaveAs},
        {ui->actionFileClose, QKeySequence::Close},
        {ui->actionFilePrint, QKeySequence::Print},
        {ui->actionFileQuit, QKeySequence::Quit},
        {ui->actionEditCut, QKeySequence::Cut},
        {ui->actionEditCopy, QKeySequence::Copy},
        {ui->actionEditPaste, QKeySequence::Paste},
        {ui->actionEditDelete, QKeySequence::Delete},
        {ui->actionEditUndo, QKeySequence::Undo},
        {ui->actionEditRedo, QKeySequence::Redo},
        {ui->actionSearchFind, QKeySequence::Find},
        {ui->actionSearchQuickFindNext, QKeySequence::FindNext},
        {ui->actionSearchQuickFindPrevious, QKeySequence::FindPrevious},
        {ui->actionViewZoomIn, QKeySequence::ZoomIn},
        {ui->actionViewZoomOut, QKeySequence::ZoomOut},
        {ui->actionHelpTopics, QKeySequence::HelpContents},
    };
    for (const auto &entry : standardKeys)
        entry.first->setShortcut(QKeySequence(entry.second));

    buildPasteCardsMenu();
    buildToolBarWidgets();
    buildStatusBar();

    mdiArea = new MdiArea;
    // The window takes ownership of the area, which is why it was created without a parent.
    setCentralWidget(mdiArea);
    ui->actionViewLineHighlighting->setChecked(mdiArea->currentLineHighlight.value);
    connect(mdiArea, &MdiArea::statusChanged, this, &MainWindow::updateStatusBar);
    connect(mdiArea, &MdiArea::subWindowFileModificationChanged, this, &MainWindow::updateWindowTitle);
    connect(mdiArea, &MdiArea::postStatusMessage, this, &MainWindow::showStatusMessage);
    connect(mdiArea, &MdiArea::fileContextMenuRequested, this, &MainWindow::showFileContextMenu);
    connect(options, &OptionsDialog::tabBehaviorChanged, mdiArea, &MdiArea::setTabKeyBehavior);
    connect(options, &OptionsDialog::viewingDefaultsChanged, mdiArea, &MdiArea::refreshViewSettings);
    connect(options, &OptionsDialog::currentLineShadingChanged, mdiArea, &MdiArea::updateCurrentLineShading);

    buildRecentFilesMenu();

    buildDocks();
    placeDocks();
    buildSearchDialog();

    web = new DWeb(this);

    connect(mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::updateUi);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::clipboardChanged);
    // No window has been activated yet, so the first state is set by hand.
    updateUi();
    // Queued, so that afterShown() runs from the event loop once the handling of the show event
    // has returned.
    connect(this, &MainWindow::windowShown, this, &MainWindow::afterShown, Qt::QueuedConnection);
    // A message in the status bar hides the strip: work under way comes first (the flag is set
    // before the message goes, which would bring back the library's error).
    connect(mdiArea->progress, &ProgressWidget::started, this, [this] { progressShown = true; });
    connect(mdiArea->progress, &ProgressWidget::started, statusBar(), &QStatusBar::clearMessage);
    connect(mdiArea->progress, &ProgressWidget::aborted, this, [this] { progressShown = false; });
    connect(mdiArea->progress, &ProgressWidget::finished, this, [this] {
        progressShown = false;
        restoreLibraryError();
    });
}

void MainWindow::buildPasteCardsMenu()
{
    // Action groups are exclusive by default: fixed or free is one choice and small or large
    // another. Precision and strictness stand in no group and switch independently.
    auto *fieldForm = new QActionGroup(this);
    fieldForm->addAction(ui->actionEditPasteCardsFixed);
    fieldForm->addAction(ui->actionEditPasteCardsFree);
    auto *fieldWidth = new QActionGroup(this);
    fieldWidth->addAction(ui->actionEditPasteCardsSmall);
    fieldWidth->addAction(ui->actionEditPasteCardsLarge);

    // Clicking a format option leaves the menu open; "Paste now" pastes and closes it.
    auto *menu = new ExportMenu(this);
    menu->setCommandAction(ui->actionEditPasteCardsNow);
    menu->addAction(ui->actionEditPasteCardsNow);
    menu->addSeparator();
    menu->addActions(fieldForm->actions());
    menu->addSeparator();
    menu->addActions(fieldWidth->actions());
    menu->addSeparator();
    menu->addAction(ui->actionEditPasteCardsPrecision);
    menu->addAction(ui->actionEditPasteCardsStrict);
    ui->actionEditPasteCards->setMenu(menu);

    // One number holds the field form, the width and the precision, and CardFormat takes it apart.
    // Checking one action of a group unchecks its partner, so the chosen one is enough. Strictness
    // is a setting of its own.
    const int format = SettingsTable::pasteCardsFormat();
    (CardFormat::isFree(format) ? ui->actionEditPasteCardsFree : ui->actionEditPasteCardsFixed)->setChecked(true);
    (CardFormat::isLarge(format) ? ui->actionEditPasteCardsLarge : ui->actionEditPasteCardsSmall)->setChecked(true);
    ui->actionEditPasteCardsPrecision->setChecked(CardFormat::hasMaxPrecision(format));
    ui->actionEditPasteCardsStrict->setChecked(SettingsTable::pasteCardsStrict());
}

void MainWindow::buildToolBarWidgets()
{
    saveButton = new QToolButton(ui->toolBarFile);
    auto *saveMenu = new QMenu(saveButton);
    saveMenu->addAction(ui->actionFileSave);
    saveMenu->addAction(ui->actionFileSaveAs);
    saveMenu->addAction(ui->actionFileSaveModel);
    saveMenu->addAction(ui->actionFileSaveAll);
    saveButton->setMenu(saveMenu);
    saveButton->setPopupMode(QToolButton::MenuButtonPopup);
    saveButton->setDefaultAction(ui->actionFileSave);
    // The action marks the place: the button goes in before it, and then the action leaves the
    // tool bar. Removing it first would lose the position. The action itself lives on in the
    // button and its menu.
    ui->toolBarFile->insertWidget(ui->actionFileSave, saveButton);
    ui->toolBarFile->removeAction(ui->actionFileSave);

    auto *optionsButton = new QToolButton(ui->toolBarSearch);
    auto *optionsMenu = new QMenu(optionsButton);
    optionsMenu->addAction(ui->actionSearchQuickFindAll);
    optionsMenu->addAction(ui->actionSearchQuickFindMatchCase);
    optionsMenu->addAction(ui->actionSearchQuickFindMatchWholeWords);
    optionsMenu->addAction(ui->actionSearchQuickFindIgnoreComments);
    optionsMenu->addAction(ui->actionSearchQuickFindRegularExpression);
    optionsButton->setMenu(optionsMenu);
    // A click opens the menu at once and does not trigger the default action, which gives the
    // button its icon and text.
    optionsButton->setPopupMode(QToolButton::InstantPopup);
    optionsButton->setDefaultAction(ui->actionSearchQuickFindOptions);
    ui->toolBarSearch->insertWidget(ui->actionSearchQuickFindOptions, optionsButton);
    ui->toolBarSearch->removeAction(ui->actionSearchQuickFindOptions);

    // The combo box comes from the form; inserting it makes it a child of the tool bar.
    ui->toolBarSearch->insertWidget(ui->actionSearchQuickFindNext, ui->comboSearchQuickFind);
    // An editable combo box completes typed text from its entries by default, which would alter
    // what is searched for.
    ui->comboSearchQuickFind->setCompleter(nullptr);
    ui->comboSearchQuickFind->lineEdit()->setPlaceholderText(tr("Quick Find..."));
    ui->comboSearchQuickFind->lineEdit()->setMaxLength(SearchDialog::storedMaxTextLength());

    // Written back by closeEvent(), so the choice lasts until the next start.
    ui->actionSearchQuickFindAll->setChecked(SettingsTable::quickFindAll());

    ui->toolBarView->insertWidget(ui->actionViewLineWrap, ui->spinBoxViewZoom);
}

void MainWindow::buildStatusBar()
{
    updateLabel = new QLabel;
    encodingLabel = new ClickLabel(QString(), false);
    encodingLabel->setToolTip(tr("Active file text encoding - double-click to change"));
    encodingLabel->setActive(true);
    lineEndingsLabel = new ClickLabel(QString(), false);
    lineEndingsLabel->setToolTip(tr("Active file line endings - double-click to change"));
    lineEndingsLabel->setActive(true);
    // Five characters wide, like the padded numbers that updateStatusBar() writes here.
    lineLabel = new QLabel(QStringLiteral("    0"));
    lineLabel->setToolTip(tr("Cursor line number"));
    columnLabel = new QLabel(QStringLiteral("    0"));
    columnLabel->setToolTip(tr("Cursor column number"));
    // A number longer than its five-character field would touch the label before it.
    for (QLabel *number : {lineLabel, columnLabel})
        number->setContentsMargins(number->fontMetrics().horizontalAdvance(QLatin1Char(' ')), 0, 0, 0);
    readOnlyLabel = new ClickLabel(QStringLiteral(" READ  "), true);
    readOnlyLabel->setToolTip(tr("Active file read-only mode - double-click or press '%1' to toggle")
                                  .arg(ui->actionConfigureReadOnly->shortcut().toString(QKeySequence::PortableText)));
    blockLabel = new ClickLabel(QStringLiteral(" BLK  "), true);
    blockLabel->setToolTip(tr("Block select/edit mode - double-click or press '%1' to toggle")
                               .arg(ui->actionEditBlockMode->shortcut().toString(QKeySequence::PortableText)));
    insertLabel = new ClickLabel(QStringLiteral(" INS  "), true);
    insertLabel->setToolTip(tr("Insert mode - double-click to toggle"));
    capsLabel = new ClickLabel(QStringLiteral(" CAP  "), true);
    capsLabel->setToolTip(tr("Caps lock"));

    const QList<QLabel *> labels = {updateLabel,   encodingLabel, lineEndingsLabel, lineLabel, columnLabel,
                                    readOnlyLabel, blockLabel,    insertLabel,      capsLabel};
    // Permanent widgets stay visible at the right while a message is shown; ordinary ones, such as
    // the progress strip, are hidden by it.
    for (QLabel *label : labels)
        statusBar()->addPermanentWidget(label, 0);

    // The first two labels trigger their action whatever state they carry. The next three pass
    // their new state on, so the action ends up as the label shows.
    connect(encodingLabel, &ClickLabel::triggered, ui->actionConfigureEncoding, &QAction::trigger);
    connect(lineEndingsLabel, &ClickLabel::triggered, ui->actionConfigureLineEndings, &QAction::trigger);
    connect(readOnlyLabel, &ClickLabel::triggered, ui->actionConfigureReadOnly, &QAction::setChecked);
    connect(blockLabel, &ClickLabel::triggered, ui->actionEditBlockMode, &QAction::setChecked);
    connect(insertLabel, &ClickLabel::triggered, ui->actionEditInsertMode, &QAction::setChecked);
    // The label shows the keyboard's state: a double-click is undone at once.
    connect(capsLabel, &ClickLabel::triggered, this, [this](bool active) { capsLabel->setActive(!active); });
    // Back from another program: Caps Lock may have changed there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (!old && now)
            refreshCapsLock();
    });

    statusBar()->setSizeGripEnabled(false);
    // A card library that could not be loaded says why in place of "Ready", and again whenever
    // another message goes (restoreLibraryError).
    if (CardLibrary::errorString().isEmpty())
        statusBar()->showMessage(QStringLiteral("Ready"), 5000);
    else
        statusBar()->showMessage(CardLibrary::errorString());
    // An empty text is reported when a message times out as well as when it is cleared. After the
    // 10 seconds of showStatusMessage(), for example, a library error comes back by this way.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            restoreLibraryError();
    });
}

void MainWindow::restoreLibraryError()
{
    // Reached when a message goes and when progress finishes. It cannot call itself without end:
    // showing the error emits messageChanged with a text that is not empty, which the handler
    // ignores.
    const QString error = CardLibrary::errorString();
    // A message hides the progress strip: work under way comes first.
    if (!error.isEmpty() && statusBar()->currentMessage().isEmpty() && !progressShown)
        statusBar()->showMessage(error);
}

QDockWidget *MainWindow::addDock(const QString &title, const QString &objectName, QWidget *widget)
{
    auto *dock = new QDockWidget(title, this);
    // Saved layouts find the dock by this name: after a change of name its stored position is no
    // longer applied.
    dock->setObjectName(objectName);
    dock->setWidget(widget);
    // The entry shows and hides the dock. The order of the addDock() calls is the order in the
    // View menu.
    ui->menuView->addAction(dock->toggleViewAction());
    return dock;
}

void MainWindow::buildDocks()
{
    fileBrowser = new FileBrowser;
    dockFileBrowser = addDock(QStringLiteral("File Browser"), QStringLiteral("dockFileBrowser"), fileBrowser);
    connect(fileBrowser, &FileBrowser::filesActivated, this, &MainWindow::addFiles);

    fileList = new FileList;
    dockFileList = addDock(QStringLiteral("File List"), QStringLiteral("dockFileList"), fileList);
    connect(mdiArea, &MdiArea::fileListUpdated, fileList, &FileList::updateModel);
    connect(mdiArea, &MdiArea::subWindowFileModificationChanged, fileList, &FileList::refresh);
    connect(mdiArea, &MdiArea::subWindowFileActivated, fileList, &FileList::selectFile);
    connect(fileList, &FileList::fileActivated, mdiArea, &MdiArea::setActiveSubWindowFromFile);
    connect(fileList, &FileList::showFullPathChanged, this, &MainWindow::updateWindowTitle);
    connect(fileList, &FileList::fileContextMenuRequested, this, &MainWindow::showFileContextMenu);

    // Queued connections look argument types up by name at run time. The name has no space before
    // the asterisk, as in Qt's normalized signatures.
    qRegisterMetaType<QVector<DFileTreeItem *>>("QVector<DFileTreeItem*>");

    modelTree = new ModelTree;
    dockModelTree = addDock(QStringLiteral("Model Tree"), QStringLiteral("dockModelTree"), modelTree);
    connect(mdiArea, &MdiArea::subWindowFileActivated, modelTree, &ModelTree::selectModelFile);
    connect(modelTree, &ModelTree::fileOpenRequested, mdiArea, QOverload<QSharedPointer<DFile>>::of(&MdiArea::addFile));
    // goToLine() and addFile() have several overloads, and QOverload names the one whose
    // parameters fit the signal.
    connect(modelTree, &ModelTree::goToLineRequested, mdiArea,
            QOverload<const QString &, int, int, int>::of(&MdiArea::goToLine));
    connect(modelTree, &ModelTree::goToIncludeLineRequested, mdiArea,
            QOverload<QSharedPointer<DFile>, const QString &, bool>::of(&MdiArea::goToIncludeLine));
    connect(modelTree, &ModelTree::activeFileRequested, mdiArea, [this] { republishActiveFile(); });
    connect(modelTree, &ModelTree::newFileGenerated, mdiArea, QOverload<QSharedPointer<DFile>>::of(&MdiArea::addFile));
    // The menu's own slot is handed on as a member pointer, so tree and menu share one handler for
    // the tool.
    connect(modelTree, &ModelTree::checkSyntaxRequested, this,
            [this] { runToolOnModel(&MainWindow::on_actionToolsCheckSyntax_triggered); });
    // The cross reference always works on the current model: no scope to choose.
    connect(modelTree, &ModelTree::crossReferenceModelRequested, this,
            &MainWindow::on_actionToolsCrossreference_triggered);
    connect(modelTree, &ModelTree::debugModelRequested, this,
            [this] { runToolOnModel(&MainWindow::on_actionToolsDebug_triggered); });
    connect(modelTree, &ModelTree::consolidateModelRequested, this,
            [this] { runToolOnModel(&MainWindow::on_actionToolsConsolidateFiles_triggered); });
    connect(modelTree, &ModelTree::processModelRequested, this,
            [this] { runToolOnModel(&MainWindow::on_actionToolsProcess_triggered); });

    cardHelper = new CardHelper;
    dockCardHelper = addDock(QStringLiteral("Card Helper"), QStringLiteral("dockCardHelper"), cardHelper);
    connect(options, &OptionsDialog::nastranVersionChanged, cardHelper, &CardHelper::nastranVersionChanged);
    connect(mdiArea, &MdiArea::subWindowFileActivated, cardHelper, &CardHelper::activeFileChanged);
    connect(mdiArea, &MdiArea::activeFileCursorChanged, cardHelper, &CardHelper::cursorPositionChanged);
    // A change of a file's modification state is taken as the occasion to look at its type again.
    connect(mdiArea, &MdiArea::subWindowFileModificationChanged, this, &MainWindow::updateCardHelperFileType);

    buildContentsDock();

    // The colours are read once, here. A palette set later does not reach the rules below, so the
    // theme has to be applied before the window is built, as main() does.
    const QPalette palette = QApplication::palette();
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor disabledText = palette.color(QPalette::Disabled, QPalette::Text);
    const QColor link = palette.color(QPalette::Active, QPalette::Link);
    const QColor red(0xff, 0x00, 0x00);
    const QColor darkYellow(0x80, 0x80, 0x00);

    searchResults = new Output;
    dockSearchResults = addDock(QStringLiteral("Search Results"), QStringLiteral("dockSearchResults"), searchResults);
    OutputHighlighter *rules = searchResults->highlighter;
    rules->addRule(QStringLiteral("^TOTAL.+"), text, true);
    // No colon may come before "file:". A line such as "Main file: 'a.dat', No occurrences found"
    // matches, since some text must also follow "occurrences".
    rules->addRule(QStringLiteral("^[^:]*file: '.+', +No occurrences.+"), disabledText, false);
    rules->addRule(QStringLiteral("^\\s*ERROR:.+"), red, false);
    connect(searchResults, &Output::goToLineRequested, mdiArea,
            QOverload<const QString &, int, int, int>::of(&MdiArea::goToLine));
    connect(searchResults, &Output::goToFileRequested, mdiArea, QOverload<const QString &>::of(&MdiArea::addFile));

    toolOutput = new Output;
    dockToolOutput = addDock(QStringLiteral("Tool Output"), QStringLiteral("dockToolOutput"), toolOutput);
    rules = toolOutput->highlighter;
    rules->addRule(QStringLiteral("^Actions:.+"), link, true);
    // A line such as "Skipped: Cannot write" fits this pattern and also the last one added below,
    // so look at both when changing either.
    rules->addRule(QStringLiteral("^\\s*Skipped:.+"), disabledText, false);
    rules->addRule(QStringLiteral("^\\s*ERROR:.+"), red, false);
    rules->addRule(QStringLiteral("^\\s*Warning:.+"), darkYellow, false);
    rules->addRule(QStringLiteral("^\\s*MISSING.+"), QColor(0x80, 0x00, 0x00), false);
    rules->addRule(QStringLiteral("^\\s*ORPHANED.+"), QColor(0x80, 0x00, 0x80), false);
    rules->addRule(QStringLiteral("^\\s*DUPLICATE.+"), darkYellow, false);
    rules->addRule(QStringLiteral("^\\s*SECONDARY DUPLICATE.+"), QColor(0x00, 0x80, 0x80), false);
    // The full stop is part of the pattern: "No errors found." matches, the same words without it
    // do not.
    rules->addRule(QStringLiteral("^\\s*No .+ found\\."), disabledText, false);
    rules->addRule(QStringLiteral("^\\s*\\*\\*\\*.+"), QColor(255, 140, 0), false);
    // The files a tool could not make are skipped too, but failures, not files with nothing to do.
    rules->addRule(QStringLiteral("^\\s*Skipped: (Cannot|Invalid|Error).+"), red, false);
    connect(toolOutput, &Output::goToLineRequested, mdiArea,
            QOverload<const QString &, int, int, int>::of(&MdiArea::goToLine));
    connect(toolOutput, &Output::goToFileRequested, mdiArea, QOverload<const QString &>::of(&MdiArea::addFile));
}

// The default arrangement, which a restored state replaces. The first dock of each area is added
// to it, and the others become tabs with it, in the order given.
void MainWindow::placeDocks()
{
    addDockWidget(Qt::LeftDockWidgetArea, dockFileBrowser);
    tabifyDockWidget(dockFileBrowser, dockModelTree);
    tabifyDockWidget(dockModelTree, dockFileList);
    addDockWidget(Qt::BottomDockWidgetArea, dockToolOutput);
    tabifyDockWidget(dockToolOutput, dockSearchResults);
    addDockWidget(Qt::RightDockWidgetArea, dockCardHelper);
    tabifyDockWidget(dockCardHelper, dockContentsViewer);
}

// The form's 800 x 600 leaves a deck a few fields wide beside the docks: the first start takes
// most of the screen, centred on it, and at least the width of its tool bars in their row, so
// that none hides commands behind its extension button (on a laptop's 1366 pixels four fifths
// hid two), as far as the screen allows.
void MainWindow::fitFirstStartGeometry()
{
    // Without a screen the window keeps the size it has from the form.
    const QScreen *shownOn = screen();
    if (!shownOn)
        return;
    const QRect free = shownOn->availableGeometry();
    // The tool bars share the row with the margins of the window's layout, so these count towards
    // the width.
    int toolBarsWidth = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    for (QToolBar *bar : findChildren<QToolBar *>()) {
        // The search also finds tool bars inside docks, hence the test for the parent. isHidden()
        // tells whether a bar was hidden on purpose; isVisible() would be false for each of them,
        // as the window is not shown yet.
        if (bar->parentWidget() == this && toolBarArea(bar) == Qt::TopToolBarArea && !bar->isHidden())
            toolBarsWidth += bar->sizeHint().width();
    }
    // On a free area of 1366 x 768, four fifths are 1092 x 614. Tool bars of 1200 pixels raise the
    // width to 1200, and those of 1500 are held to the 1366 there are.
    const QSize size(qMin(free.width(), qMax(free.width() * 4 / 5, toolBarsWidth)), free.height() * 4 / 5);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, free));
}

// The side docks a fifth of the window each, but wide enough for the titles of their tabs and for
// their tool bars, and the output docks a fifth of its height: the editor keeps the rest.
void MainWindow::fitFirstStartDocks()
{
    // In a window 1092 wide a fifth is 218 pixels. With an average character of 7 pixels the
    // second value is 308, and that one counts.
    const int side = qMax(width() / 5, fontMetrics().averageCharWidth() * 44);
    // Each side also wide enough for its docks' tool bars, so that none hides commands behind its
    // extension button.
    int left = side;
    int right = side;
    for (QDockWidget *dock : findChildren<QDockWidget *>()) {
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        // For docks in other areas this refers to the right width, but the test below keeps them
        // from changing it. The name hides width(), so the window's width is not to be had inside
        // the loop.
        int &width = area == Qt::LeftDockWidgetArea ? left : right;
        if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
            width = qMax(width, dock->sizeHint().width());
    }
    // Docks tabbed together share one size, so one dock of each side stands for its whole group.
    // The list of sizes runs in step with the list of docks.
    resizeDocks({dockFileBrowser, dockCardHelper}, {left, right}, Qt::Horizontal);
    resizeDocks({dockToolOutput}, {height() / 5}, Qt::Vertical);
}

void MainWindow::updateCardHelperFileType()
{
    // The signal may concern a file in the background, so the current window is asked and not the
    // sender. Without a window the helper keeps its last state.
    if (MdiSubWindow *window = mdiArea->currentSubWindow())
        cardHelper->fileIsNastranChanged(window->file()->type == DFile::NastranModel);
}

void MainWindow::loadCardLibrary()
{
    // Kept from before the reload, which replaces it. Afterwards the status bar is cleared just
    // when it still shows this text, so an unrelated message stays. The clearing calls
    // restoreLibraryError(), which finds no error and leaves the bar empty.
    const QString previousError = CardLibrary::errorString();
    CardLibrary::load();
    options->showLibraryError();
    const QString error = CardLibrary::errorString();
    if (!error.isEmpty())
        statusBar()->showMessage(error);
    else if (!previousError.isEmpty() && statusBar()->currentMessage() == previousError)
        statusBar()->clearMessage();
}

void MainWindow::showStatusMessage(const QString &text)
{
    statusBar()->showMessage(text, 10000);
}

void MainWindow::showStatusWidget(QWidget *widget)
{
    // Limited to the height of a label, so that the widget does not make the status bar taller.
    widget->setMaximumHeight(lineLabel->height());
    statusBar()->addWidget(widget, 0);
}

void MainWindow::updateStatusBar()
{
    if (MdiSubWindow *window = mdiArea->currentSubWindow()) {
        // Block numbers count from 0, and the display from 1, padded on the left to five
        // characters: block 41 appears as 42 after three spaces. From 100000 on the text simply
        // grows wider. With no window open, both labels keep their last numbers.
        lineLabel->setText(QStringLiteral("%1").arg(window->editor->textCursor().blockNumber() + 1, 5));
        columnLabel->setText(QStringLiteral("%1").arg(window->editor->currentColumn() + 1, 5));
    }
    insertLabel->setActive(mdiArea->insertMode);
    // The Insert key switches the area's mode: the action that the label drives follows it.
    ui->actionEditInsertMode->setChecked(mdiArea->insertMode);
}

void MainWindow::refreshCapsLock()
{
    capsLabel->setActive(isCapsLockOn());
}

// Runs after each show event, not just the first, so its steps must bear repeating.
void MainWindow::afterShown()
{
    bindQuickFindHistory();
    ProgressWidget *strip = mdiArea->progress;
    strip->setMaximumHeight(lineLabel->height());
    // Adding the strip makes the status bar its parent, which is how a later run sees that the
    // work is done.
    if (strip->parentWidget() != statusBar())
        statusBar()->addWidget(strip, 1);
}

void MainWindow::on_actionHelpTopics_triggered()
{
    help->show();
    // A help window that is open already may lie behind others; show() alone would leave it there.
    help->activateWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    emit windowShown();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A refusal to close, from one window or several, keeps the main window open. It is asked
    // first, so that up to then neither the layout is stored nor the help window closed.
    if (!mdiArea->closeAllSubWindows()) {
        event->ignore();
        return;
    }
    // The 0 is the version that the constructor passes to restoreState().
    SettingsTable::setMainWindowLayout(saveGeometry(), saveState(0));
    SettingsTable::setQuickFindAll(ui->actionSearchQuickFindAll->isChecked());
    // The help window has no parent, so it would stay open after the main window. The guarded
    // pointer becomes null once the deferred deletion is done, and the destructor then deletes
    // nothing.
    if (help) {
        help->close();
        help->deleteLater();
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Without this acceptance Qt delivers no drop to the window. Drags that carry no list of files
    // or addresses are left unaccepted.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_CapsLock)
        refreshCapsLock();
    // The base class gets the event in either case, as the label merely reads the keyboard's state
    // and does not use the key up.
    QMainWindow::keyReleaseEvent(event);
}

bool MainWindow::event(QEvent *event)
{
    // Qt sends this to the top-level widgets when the mode begins, so it arrives here also when
    // the mode was entered from another window of the program.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        // The active window's object name is its help topic.
        QWhatsThis::leaveWhatsThisMode();
        // With no active window, or after the help window has been deleted, the mode is left and
        // nothing else happens.
        if (QWidget *active = QApplication::activeWindow(); active && help)
            help->showHelpForKeyword(active->objectName());
        return true;
    }
    return QMainWindow::event(event);
}
