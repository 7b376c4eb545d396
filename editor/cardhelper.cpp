/*
 * Keeps a help page in step with the card at the text cursor. A cursor move stores the cursor and
 * restarts a timer; when it runs out, refreshCard cuts out the card's text, switches the page if
 * the name differs from currentName, and highlights the field, validated if that is on. Names from
 * the text or the selector go through on_comboCardSelector_activated, which records the history,
 * while back and forward move along it. These paths end in showPage, which swaps the browser's
 * document and deletes a card page no longer shown.
 */
#include "editor/cardhelper.h"
#include "ui_CardHelper.h"

#include "core/card/cardlibrary.h"
#include "core/card/cardsplitter.h"
#include "core/text/ddocument.h"
#include "core/file/dfile.h"
#include "editor/carddocument.h"
#include "editor/owncopykey.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

// Q_INIT_RESOURCE must be used outside a namespace, hence a plain function. The constructor calls
// it before setupUi, so that the resources are registered by the time the widgets are made.
static void initCardHelperResources()
{
    Q_INIT_RESOURCE(editor);
    Q_INIT_RESOURCE(cardhelper);
}

CardHelper::CardHelper(QWidget *parent) : QMainWindow(parent), ui(new Ui::CardHelper)
{
    initCardHelperResources();
    ui->setupUi(this);
    // A QMainWindow is a top-level window by default, even with a parent; the plain widget flag
    // lets it sit inside another window.
    setWindowFlags(Qt::Widget);
    setContextMenuPolicy(Qt::NoContextMenu);
    ui->toolBar->insertWidget(ui->actionZoomIn, ui->comboCardSelector);
    ui->toolBar->insertSeparator(ui->actionZoomIn);
    setCentralWidget(ui->cardBrowser);

    // Library texts may carry links: the browser follows none itself, a click goes through openClickedLink.
    ui->cardBrowser->setOpenExternalLinks(false);
    ui->cardBrowser->setOpenLinks(false);
    OwnCopyKey::install(ui->cardBrowser);
    connect(ui->cardBrowser, &QTextBrowser::anchorClicked, this, &CardHelper::openClickedLink);
    connect(ui->actionZoomIn, &QAction::triggered, this, [this] { ui->cardBrowser->zoomIn(); });
    connect(ui->actionZoomOut, &QAction::triggered, this, [this] { ui->cardBrowser->zoomOut(); });
    // Return in the selector activates a listed name only: a name the list lacks shows the
    // no-information page here, and the selector shows no text.
    connect(ui->comboCardSelector->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        QComboBox *selector = ui->comboCardSelector;
        // MatchFixedString ignores case, so "grid" counts as listed when the list has "GRID".
        const QString name = selector->currentText();
        if (name.isEmpty() || selector->findText(name, Qt::MatchFixedString) >= 0)
            return;
        on_comboCardSelector_activated(name);
        selector->setEditText(QString());
    });

    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    // Each cursor move starts the interval again, so the page follows half a second after the last
    // move and not during typing.
    refreshTimer->setInterval(500);
    connect(refreshTimer, &QTimer::timeout, this, &CardHelper::refreshCard);
    // These two pages live as long as the helper and are shown again and again; showPage exempts
    // them from deletion.
    noInformationPage = new CardDocument(tr("No card information available."), this);
    badLibraryPage = new CardDocument(tr("The card library is invalid or unsupported by this version of Corvale.\nGo "
                                         "to 'Tools-->Options' to select a different Corvale Library."),
                                      this);
    ui->cardBrowser->setDocument(noInformationPage);

    // Both actions start checked but disabled: the check marks hold the user's choice, which takes
    // effect once a model file is active.
    ui->actionRefresh->setChecked(true);
    ui->actionRefresh->setEnabled(false);
    ui->actionValidate->setChecked(true);
    ui->actionValidate->setEnabled(false);

    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setWordWrap(true);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(iconLabel, 0);
    statusBar()->addWidget(messageLabel, 1);
    statusBar()->hide();

    updateHistoryActions();
    // Fills the selector for the first time. It shows pages, so the two message pages must exist
    // by now.
    nastranVersionChanged(QString());
}

CardHelper::~CardHelper()
{
    delete ui;
}

// Goes backwards to the last slice that starts at or before the position, and falls back to 0. At
// the end of a line a slice starting right there does not count, as the cursor still belongs to
// the field before it: with slices at 0, 8 and 16, position 16 gives 2, but 1 at the line's end.
int CardHelper::fieldAt(const QVector<FieldSlice> &slices, int relativePosition, bool atBlockEnd)
{
    for (int k = slices.size() - 1; k >= 1; --k) {
        const int start = slices.at(k).position;
        if (atBlockEnd ? start < relativePosition : start <= relativePosition)
            return k;
    }
    return 0;
}

void CardHelper::activeFileChanged(QSharedPointer<DFile> file)
{
    setModelFileActive(file && file->type == DFile::NastranModel);
}

void CardHelper::fileIsNastranChanged(bool isModel)
{
    // The enabled state of the refresh action doubles as the record of whether a model file is
    // active, so a repeated report causes no second refresh.
    if (isModel == ui->actionRefresh->isEnabled())
        return;
    setModelFileActive(isModel);
}

void CardHelper::setModelFileActive(bool isModel)
{
    if (isModel) {
        ui->actionRefresh->setEnabled(true);
        on_actionRefresh_triggered(ui->actionRefresh->isChecked());
        return;
    }
    // Only the enabled states and the working flags go off. The check marks stay, so the next
    // model file gets the same settings back.
    ui->actionRefresh->setEnabled(false);
    ui->actionValidate->setEnabled(false);
    autoRefresh = false;
    autoValidate = false;
    refreshTimer->stop();
}

void CardHelper::cursorPositionChanged(QTextCursor cursor)
{
    // The cursor is kept even while refreshing is off, so that switching it on can show the right
    // card at once.
    lastCursor = cursor;
    if (autoRefresh)
        refreshTimer->start();
}

void CardHelper::refreshCard()
{
    if (lastCursor.isNull())
        return;
    const auto *document = qobject_cast<const DDocument *>(lastCursor.document());
    if (!document)
        return;
    // A selection within one card (a jump from a report line, a match found) stands for its start;
    // one over several cards, or beyond a card, changes nothing.
    QTextCursor at = lastCursor;
    at.setPosition(lastCursor.selectionStart());
    const QTextCursor cardCursor = document->cardAt(at);
    // One position beyond the card is allowed, for a selection that takes in the line break after
    // it: if the card ends at 180, a selection up to 181 counts, one up to 182 does not.
    if (cardCursor.isNull() || lastCursor.selectionEnd() > cardCursor.selectionEnd() + 1)
        return;
    // Above a file's BEGIN BULK line (executive and case control) no line is a bulk card: the
    // cursor stands in no card, as the card index and the syntax check have it.
    if (cardCursor.selectionStart() < bulkDataStart(lastCursor.document()))
        return;

    QString text = cardCursor.selectedText();
    // selectedText has paragraph separators where the lines end. The replacement is one character
    // for one, so offsets in the text still match those in the document, which fieldAt relies on.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QStringRef cardText(&text);
    DCard card;
    const QString name = card.parseName(cardText);
    QComboBox *selector = ui->comboCardSelector;
    if (name.isEmpty()) {
        const QString none = QStringLiteral("[None]");
        selector->setEditText(none);
        selector->setCurrentIndex(selector->findText(none, Qt::MatchExactly | Qt::MatchCaseSensitive));
        // Setting the index from code does not emit activated, so the slot is called directly. It
        // compares with currentName, so a cursor that stays outside named cards adds no further
        // history entries.
        on_comboCardSelector_activated(none);
        ui->cardBrowser->setExtraSelections({});
        currentName = none;
        return;
    }
    if (name != currentName) {
        selector->setEditText(name);
        selector->setCurrentIndex(selector->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
        on_comboCardSelector_activated(name);
    }

    // The page is read only now, because the activation above may have replaced and deleted the
    // one shown before.
    const auto *page = qobject_cast<const CardDocument *>(ui->cardBrowser->document());
    const bool cardPage = page && page->definition;
    // A card the library lacks is still validated, so that the status line names the problem.
    if (!cardPage && !autoValidate)
        return;

    const QVector<FieldSlice> slices = card.splitFields(cardText);
    const int field = fieldAt(slices, at.position() - cardCursor.selectionStart(), at.atBlockEnd());
    QList<QTextEdit::ExtraSelection> highlights;
    if (autoValidate) {
        CardProblem problem;
        showValidation(card.validate(cardText, slices, &problem), problem);
        if (cardPage)
            highlights = page->fieldSelectionsValidated(field, problem);
    } else {
        // The page is a card page here: without validation, a page lacking a definition has
        // returned above.
        highlights = page->fieldSelections(field);
    }
    ui->cardBrowser->setExtraSelections(highlights);
}

int CardHelper::bulkDataStart(QTextDocument *document)
{
    // The result is kept for one document and revision, so cursor moves alone cost no scan, while
    // an edit or another document does. It is 0 without a BEGIN BULK line, and then no card counts
    // as above it.
    if (bulkDocument == document && bulkRevision == document->revision())
        return bulkStart;
    bulkDocument = document;
    bulkRevision = document->revision();
    bulkStart = 0;
    // Line by line up to the first BEGIN BULK line, by the rule of a whole text; only lines that
    // begin with a B are read.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QChar first = document->characterAt(block.position());
        if ((first == QLatin1Char('B') || first == QLatin1Char('b')) && CardSplitter::bulkDataStart(block.text()) > 0) {
            const QTextBlock next = block.next();
            // If BEGIN BULK is the last line, the bulk data starts at the end of the document, so
            // the cards above, and that line itself, stay excluded.
            bulkStart = next.isValid() ? next.position() : document->characterCount() - 1;
            break;
        }
    }
    return bulkStart;
}

void CardHelper::showValidation(bool valid, const CardProblem &problem)
{
    if (valid) {
        iconLabel->clear();
        messageLabel->clear();
        statusBar()->hide();
        return;
    }
    // The kind is a set of bits: one of these four makes the problem an error, otherwise it is
    // shown as a warning.
    const bool error = problem.kind
        & (CardProblem::FieldsEmpty | CardProblem::FieldNotBlank | CardProblem::FieldNotResolved
           | CardProblem::UnknownError);
    const QIcon icon = style()->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning);
    iconLabel->setPixmap(icon.pixmap(16, 16));
    messageLabel->setText(error ? problem.errorText() : problem.warningText());
    statusBar()->show();
}

// The argument is not used: the names come from CardLibrary, which must hold the new library
// before this is called. The history goes too, since its names belong to the old one.
void CardHelper::nastranVersionChanged(QString)
{
    QComboBox *selector = ui->comboCardSelector;
    selector->clear();
    selector->setToolTip(QString());
    backList.clear();
    forwardList.clear();
    updateHistoryActions();
    showPage(noInformationPage);

    const QStringList names = CardLibrary::cardNames();
    if (names.isEmpty()) {
        showPage(badLibraryPage);
        selector->setToolTip(tr("Library: None loaded"));
    } else {
        selector->insertSeparator(0);
        selector->insertItems(0, names);
        selector->insertSeparator(selector->count());
        selector->setToolTip(
            tr("Library: %1, revision %2").arg(CardLibrary::description()).arg(CardLibrary::revision()));
    }
    // The name belonged to the old library: forget it, so that the card at the cursor gets its new page.
    currentName.clear();
    if (autoRefresh)
        refreshCard();
}

void CardHelper::on_actionRefresh_triggered(bool checked)
{
    autoRefresh = checked;
    if (checked) {
        ui->actionValidate->setEnabled(true);
        autoValidate = ui->actionValidate->isChecked();
        refreshCard();
    } else {
        // Validation works only along with refreshing, so it is switched off as well; its check
        // mark stays and is read again when refreshing returns.
        ui->actionValidate->setEnabled(false);
        autoValidate = false;
        refreshTimer->stop();
        ui->cardBrowser->setExtraSelections({});
    }
}

void CardHelper::on_actionValidate_triggered(bool checked)
{
    autoValidate = checked;
    // Refreshing at once redraws the highlights of the current field with or without the
    // validation colours.
    refreshCard();
}

void CardHelper::on_actionMoveBack_triggered()
{
    if (backList.isEmpty())
        return;
    // The name shown moves to the other list, so each step can be reversed. The page is shown
    // directly, because on_comboCardSelector_activated would clear the forward list.
    forwardList.append(currentName);
    currentName = backList.takeLast();
    showCardPage(currentName);
    updateHistoryActions();
}

void CardHelper::on_actionMoveForward_triggered()
{
    if (forwardList.isEmpty())
        return;
    backList.append(currentName);
    currentName = forwardList.takeLast();
    showCardPage(currentName);
    updateHistoryActions();
}

void CardHelper::on_comboCardSelector_activated(QString name)
{
    if (name == currentName)
        return;
    showCardPage(name);
    // The old name must be stored before currentName is overwritten. After A and then B on a fresh
    // start, the back list holds the empty name and A. A new choice drops the forward list.
    backList.append(currentName);
    forwardList.clear();
    updateHistoryActions();
    currentName = name;
}

void CardHelper::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && ui->comboCardSelector->window()->isActiveWindow()) {
        // Accepting the key ends its way here, so Return pressed in the selector does not travel
        // on to the parent widgets.
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CardHelper::showCardPage(const QString &name)
{
    const CardDefinition *definition = CardLibrary::cardDefinition(name);
    // A card page is built anew each time, with the helper as its parent; showPage deletes it when
    // another page takes its place.
    showPage(definition ? new CardDocument(definition, this) : noInformationPage);
}

void CardHelper::showPage(CardDocument *page)
{
    // The order matters: the highlights hold cursors into the old document and go first, and that
    // document is deleted only once the browser has the new one.
    ui->cardBrowser->setExtraSelections({});
    QTextDocument *shown = ui->cardBrowser->document();
    // The zoom lives in the browser's font; a new page takes it over.
    page->setDefaultFont(ui->cardBrowser->font());
    ui->cardBrowser->setDocument(page);
    if (shown != page && shown != noInformationPage && shown != badLibraryPage)
        delete shown;
}

void CardHelper::updateHistoryActions()
{
    ui->actionMoveBack->setEnabled(!backList.isEmpty());
    ui->actionMoveForward->setEnabled(!forwardList.isEmpty());
}

void CardHelper::openClickedLink(const QUrl &url)
{
    // Only web links are handed to the desktop; a click on a link with another scheme, such as
    // file, does nothing.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}
