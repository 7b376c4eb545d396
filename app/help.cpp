/*
 * Shows a help collection in a window: contents and index tabs on the left, the page on the right.
 * Opening an entry goes through the contents view's activated signal, which loads the page and
 * updates the Previous and Next buttons; a page that changes in the browser is in turn selected in
 * the contents. The contents arrive from a worker, so a page can be shown before it has an entry
 * to select. Without a usable collection the engine pointer is null: code that needs the engine or
 * the contents view must test available first.
 */
#include "app/help.h"

#include "app/helpbrowser.h"
#include "app/helpprinter.h"
#include "core/settings/settingstable.h"
#include "editor/closingkeys.h"
#include "ui_help.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QMap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>

namespace {

QString collectionName()
{
    // An application named "Corvale" looks for "CorvaleHelp.qhc".
    return QCoreApplication::applicationName() + QLatin1String("Help.qhc");
}

} // namespace

Help::Help(QWidget *parent) : QMainWindow(parent), ui(new Ui::Help)
{
    // Resources linked in from a static library are not registered by themselves; this has to
    // happen before their first use below.
    Q_INIT_RESOURCE(help);
    Q_INIT_RESOURCE(mainwindow);
    ui->setupUi(this);
    // Otherwise a right-click could open QMainWindow's own menu, which hides and shows tool bars.
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(QCoreApplication::applicationName() + QLatin1String(" Help"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/help.png")));
    // A group leader is not blocked by modal dialogs opened outside its group, so that help can be
    // read beside them.
    setAttribute(Qt::WA_GroupLeader);

    tabs = new QTabWidget;
    browser = new HelpBrowser;
    splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tabs);
    splitter->addWidget(browser);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    setCentralWidget(splitter);
    ui->actionBack->setEnabled(false);
    ui->actionForward->setEnabled(false);
    connect(browser, &QTextBrowser::backwardAvailable, ui->actionBack, &QAction::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, ui->actionForward, &QAction::setEnabled);

    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(collectionName());
    if (QFileInfo::exists(file)) {
        helpEngine = new QHelpEngine(file, this);
        available = helpEngine->setupData();
    }
    if (available) {
        connectEngine();
    } else {
        // From here a null helpEngine goes with available being false. The browser still works and
        // shows the reason instead of a page.
        delete helpEngine;
        helpEngine = nullptr;
        showUnavailablePage();
        ui->actionPrevious->setEnabled(false);
        ui->actionNext->setEnabled(false);
    }

    // False when there is no usable stored geometry; showEvent then chooses a size and place. The
    // splitter is restored after connectEngine has set its sizes, so that a stored division wins.
    placed = restoreGeometry(SettingsTable::helpWindowGeometry());
    splitter->restoreState(SettingsTable::helpWindowState());

    setShortcuts();
    // Closed as the other windows of a desktop that only show something are.
    ClosingKeys::install(this);
    // A tab taken to the front takes the keys, so that typing there searches its entries.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (QWidget *page = tabs->widget(tab))
            page->setFocus(Qt::TabFocusReason);
    });
}

Help::~Help()
{
    // The form object is no QObject and has no parent to delete it; the engine and the widgets are
    // deleted as children.
    delete ui;
}

void Help::connectEngine()
{
    QHelpContentWidget *contents = helpEngine->contentWidget();
    QHelpIndexWidget *index = helpEngine->indexWidget();
    tabs->addTab(contents, tr("Contents"));
    tabs->addTab(index, tr("Index"));
    browser->setHelpEngine(helpEngine);

    // The contents get 80 % of their preferred width, the page the rest: a preferred width of 250
    // gives 200.
    const int left = qRound(contents->sizeHint().width() * 0.8);
    splitter->setSizes({left, splitter->width() - left});

    connect(contents, &QHelpContentWidget::linkActivated, browser,
            [this](const QUrl &link) { browser->setSource(link); });
    // Several target pages are not offered: only a keyword with one page changes the page.
    connect(index, &QHelpIndexWidget::documentActivated, browser,
            [this](const QHelpLink &document) { browser->setSource(document.url); });
    // One click opens an entry: it is passed on as an activation, the signal that the view turns
    // into a link.
    connect(contents, &QAbstractItemView::clicked, contents, &QAbstractItemView::activated);
    connect(index, &QAbstractItemView::clicked, index, &QAbstractItemView::activated);
    // Keeps the selection in step when a link, a keyword or Back changes the page. Selecting does
    // not activate, so that this does not load the page again.
    connect(browser, &QTextBrowser::sourceChanged, this, &Help::selectShownPage);
    connect(contents, &QAbstractItemView::activated, this, &Help::updatePrevNextButtons);
    // The contents are read in a worker after the set-up: they may arrive after the first show.
    connect(helpEngine->contentModel(), &QHelpContentModel::contentsCreated, this, &Help::contentsArrived);
}

void Help::setShortcuts()
{
    const auto set = [](QAction *action, const QKeySequence &keys, const QString &tip) {
        action->setShortcut(keys);
        action->setToolTip(tip.arg(keys.toString(QKeySequence::NativeText)));
    };
    set(ui->actionBack, QKeySequence(QKeySequence::Back), tr("Go back (%1)"));
    set(ui->actionForward, QKeySequence(QKeySequence::Forward), tr("Go forward (%1)"));
    set(ui->actionZoomIn, QKeySequence(QKeySequence::ZoomIn), tr("Click to zoom in (%1)"));
    set(ui->actionZoomOut, QKeySequence(QKeySequence::ZoomOut), tr("Click to zoom out (%1)"));
    set(ui->actionPrevious, QKeySequence(QStringLiteral("Alt+Up")), tr("Go to previous topic (%1)"));
    set(ui->actionNext, QKeySequence(QStringLiteral("Alt+Down")), tr("Go to next topic (%1)"));
}

void Help::showUnavailablePage()
{
    browser->setHtml(QLatin1String("<h1>Help Unavailable!</h1><br>Check that the '") + collectionName()
                     + QLatin1String("' file is located in the application directory."));
}

QHelpContentWidget *Help::contentsView() const
{
    return available ? helpEngine->contentWidget() : nullptr;
}

void Help::activateEntry(const QModelIndex &index)
{
    // Needs available to be true, as contentsView is null otherwise. An invalid index leaves the
    // current entry and activates it again, which callers use at either end of the contents and to
    // bring back the page after printing.
    QHelpContentWidget *contents = contentsView();
    if (index.isValid())
        contents->setCurrentIndex(index);
    emit contents->activated(contents->currentIndex());
}

void Help::showFirstTopic()
{
    QHelpContentWidget *contents = contentsView();
    // The index is invalid while the contents have not arrived; contentsArrived then makes up for
    // it. An entry that is already current stays, so that reopening the window keeps the topic.
    const QModelIndex first = contents->model()->index(0, 0);
    if (first.isValid() && !contents->currentIndex().isValid())
        activateEntry(first);
}

void Help::selectShownPage(const QUrl &page)
{
    // indexOf gives an invalid index for a page that the contents do not list.
    QHelpContentWidget *contents = contentsView();
    contents->setCurrentIndex(contents->indexOf(page));
}

void Help::contentsArrived()
{
    // A page shown already (by a keyword) stays; its entry is selected now that there is one.
    if (browser->source().isValid()) {
        // The selection alone sends no activated signal, so the buttons are updated by a call of
        // their own.
        selectShownPage(browser->source());
        updatePrevNextButtons(contentsView()->currentIndex());
    } else if (isVisible()) {
        showFirstTopic();
    }
}

void Help::showHelpForKeyword(const QString &id)
{
    show();
    raise();
    activateWindow();
    if (!available)
        return;
    // The map sorts by title, and the first one is opened: of "Tables" and "Editing" it is
    // "Editing". Of links with equal titles the last one stays. Without a link the page shown does
    // not change.
    QMap<QString, QUrl> byTitle;
    const QList<QHelpLink> links = helpEngine->documentsForIdentifier(id);
    for (const QHelpLink &link : links)
        byTitle.insert(link.title, link.url);
    if (!byTitle.isEmpty())
        browser->setSource(byTitle.first());
}

void Help::updatePrevNextButtons(const QModelIndex &index)
{
    if (!available || !index.isValid()) {
        ui->actionPrevious->setEnabled(false);
        ui->actionNext->setEnabled(false);
        return;
    }
    const QHelpContentWidget *contents = contentsView();
    ui->actionPrevious->setEnabled(contents->indexAbove(index).isValid());
    // indexBelow sees only rows that are unfolded. A folded last entry with children has none
    // below it, yet Next can go on, because it unfolds the entry first.
    ui->actionNext->setEnabled(contents->indexBelow(index).isValid() || contents->model()->hasChildren(index));
}

// setupUi connects the slots named on_, object, signal by these names: renaming a slot or its
// action in the form cuts the connection.
void Help::on_actionBack_triggered()
{
    browser->backward();
}

void Help::on_actionForward_triggered()
{
    browser->forward();
}

void Help::on_actionPrevious_triggered()
{
    if (!available)
        return;
    QHelpContentWidget *contents = contentsView();
    const QModelIndex current = contents->currentIndex();
    // Goes to the row above as the tree is unfolded now; children of a folded entry are passed
    // over. Without a current entry it starts at the first.
    activateEntry(current.isValid() ? contents->indexAbove(current) : contents->model()->index(0, 0));
}

void Help::on_actionNext_triggered()
{
    if (!available)
        return;
    QHelpContentWidget *contents = contentsView();
    const QModelIndex current = contents->currentIndex();
    QModelIndex target = contents->model()->index(0, 0);
    if (current.isValid()) {
        // Into the children before on to the next sibling.
        contents->expand(current);
        // Invalid after the last row; activateEntry then stays on the current entry.
        target = contents->indexBelow(current);
    }
    activateEntry(target);
}

void Help::on_actionZoomIn_triggered()
{
    browser->zoomIn();
}

void Help::on_actionZoomOut_triggered()
{
    browser->zoomOut();
}

void Help::on_actionPrint_triggered()
{
    QString html;
    if (available) {
        activateEntry(contentsView()->model()->index(0, 0));
        const QHelpContentModel *model = helpEngine->contentModel();
        // The printer asks for each page's contents by model index; an index without an item gives
        // an empty page text.
        html = HelpPrinter::document(*model, [this, model](const QModelIndex &index) {
            const QHelpContentItem *item = model->contentItemAt(index);
            return item ? helpEngine->fileData(item->url()) : QByteArray();
        });
    } else {
        html = HelpPrinter::document(QStandardItemModel(), [](const QModelIndex &) { return QByteArray(); });
    }

    QTextDocument *document = browser->document();
    QPrintPreviewDialog preview(this);
    // The preview can ask for painting more than once, for example after a change of paper, so the
    // text is gathered once beforehand. The reference to html holds because exec returns before
    // this method does.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&html, document](QPrinter *printer) { HelpPrinter::paint(html, document, printer); });
    preview.exec();

    // The browser shows the current topic again instead of the printing document.
    document->setDocumentMargin(4);
    if (available) {
        activateEntry(QModelIndex());
    } else {
        showUnavailablePage();
    }
}

void Help::showEvent(QShowEvent *event)
{
    // Without a stored layout the first opening takes three fifths of the screen, centred, as the
    // main window's first start does: the form's 640 x 480 wherever the window manager puts it is
    // too small to read.
    if (!placed && screen()) {
        const QRect free = screen()->availableGeometry();
        // A free area of 1920 x 1040 gives 1152 x 624. One of 1000 x 700 would give 600 x 420, so
        // the form's 640 x 480 is kept.
        const QSize size = QSize(free.width() * 3 / 5, free.height() * 3 / 5).expandedTo(this->size());
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, free));
        // Later openings keep the size and place that the user has given the window since.
        placed = true;
    }
    QMainWindow::showEvent(event);
    event->accept();
    // Does nothing for contents that are not there yet or have a current entry.
    if (available)
        showFirstTopic();
}

void Help::closeEvent(QCloseEvent *event)
{
    // The main window closes this window at its end also when it was never shown: a window never
    // placed on the screen has no layout to keep.
    if (isVisible())
        SettingsTable::setHelpWindowLayout(saveGeometry(), splitter->saveState());
    event->accept();
}
