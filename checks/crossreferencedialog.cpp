#include "checks/crossreferencedialog.h"

#include "checks/checkabletreewidget.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/run/offthread.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/firstfield.h"
#include "modeltree/dmodel.h"
#include "search/toolprogressdialog.h"
#include "search/widgetbinding.h"
#include "ui_crossreferencedialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::CrossReference);

// A card list with the key prefix of its settings and its default flag.
struct CardListSetting
{
    QTreeWidget *list;
    QString prefix;
    int defaultFlag;
};

QVector<CardListSetting> cardListSettings(const Ui::CrossReferenceDialog *ui)
{
    return {{ui->ctwMissing, keyGroup + QStringLiteral("missing"), 255},
            {ui->ctwOrphan, keyGroup + QStringLiteral("orphan"), 4},
            {ui->ctwDuplicate, keyGroup + QStringLiteral("duplicate"), 255},
            {ui->ctwDuplicate2L, keyGroup + QStringLiteral("duplicate2L"), 255},
            {ui->ctwDuplicate2R, keyGroup + QStringLiteral("duplicate2R"), 255}};
}

const CardDefinition *definitionOf(const DFileCard *card)
{
    return card && (card->card.flags & DCard::Resolved) ? card->card.definition : nullptr;
}

// Whether a card's definition is in a check's set. Cards of one definition mostly stand together,
// so the last answer is kept beside the set.
class Participation
{
public:
    explicit Participation(const QSet<const CardDefinition *> &definitions) : definitions(definitions) { }
    bool operator()(const DFileCard *card)
    {
        const CardDefinition *definition = definitionOf(card);
        if (definition != last) {
            last = definition;
            lastAnswer = definition && definitions.contains(definition);
        }
        return lastAnswer;
    }

private:
    const QSet<const CardDefinition *> &definitions;
    const CardDefinition *last = nullptr;
    bool lastAnswer = false;
};

// Numbers for the card records of the top-level rows, for marks in a plain array. The records of
// one file's index stand in one array, in the order of their rows, so the rows make a few runs of
// consecutive records; a file that the model reads twice gives the same records twice, and they
// get the same numbers.
class RecordNumbers
{
public:
    explicit RecordNumbers(const QVector<DModelItem *> &rows)
    {
        for (int row = 0; row < rows.size();) {
            const DFileCard *first = rows.at(row)->card;
            int end = row + 1;
            while (end < rows.size() && rows.at(end)->card == first + (end - row))
                ++end;
            runs.append({first, first + (end - row), 0});
            row = end;
        }
        std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return before(a.begin, b.begin); });
        // Overlapping runs become one.
        QVector<Run> joined;
        for (const Run &run : qAsConst(runs)) {
            if (!joined.isEmpty() && before(run.begin, joined.last().end)) {
                if (before(joined.last().end, run.end))
                    joined.last().end = run.end;
                continue;
            }
            joined.append(run);
        }
        runs = joined;
        for (Run &run : runs) {
            run.firstNumber = total;
            total += int(run.end - run.begin);
        }
    }

    int count() const { return total; }

    // The number of a record of the rows; -1 for any other.
    int number(const DFileCard *card)
    {
        if (last < 0 || !inside(card, runs.at(last))) {
            const auto found
                = std::upper_bound(runs.cbegin(), runs.cend(), card,
                                   [](const DFileCard *c, const Run &run) { return before(c, run.begin); });
            if (found == runs.cbegin() || !inside(card, *(found - 1)))
                return -1;
            last = int(found - runs.cbegin()) - 1;
        }
        const Run &run = runs.at(last);
        return run.firstNumber + int(card - run.begin);
    }

private:
    struct Run
    {
        const DFileCard *begin;
        const DFileCard *end;
        int firstNumber;
    };
    // Records of different files lie in different arrays: compared in the total order of pointers.
    static bool before(const DFileCard *a, const DFileCard *b) { return std::less<const DFileCard *>()(a, b); }
    static bool inside(const DFileCard *card, const Run &run)
    {
        return !before(card, run.begin) && before(card, run.end);
    }

    QVector<Run> runs;
    int total = 0;
    int last = -1;
};

// The index in cardTypeNames of a family code (one bit), 0 for none.
int familyIndex(quint8 family)
{
    int index = 0;
    for (; family; family >>= 1)
        ++index;
    return index;
}

bool passes(const CardDefinition &definition, int filter)
{
    const int keys = filter & (CrossReferenceDialog::PrimaryId | CrossReferenceDialog::SecondaryId);
    bool ok = true;
    if (keys) {
        ok = ((filter & CrossReferenceDialog::PrimaryId) && definition.primaryKeyIndex > 0)
            || ((filter & CrossReferenceDialog::SecondaryId) && definition.secondaryKeyIndex > 0);
    }
    if (filter & CrossReferenceDialog::References)
        ok = ok && definition.hasForeignKey;
    return ok;
}

// The key of the secondary duplicate check: the referencing card's ID and definition and the card
// it references.
struct SecondaryKey
{
    int id;
    const CardDefinition *definition;
    const DFileCard *referenced;

    bool operator==(const SecondaryKey &other) const
    {
        return id == other.id && definition == other.definition && referenced == other.referenced;
    }
};

uint qHash(const SecondaryKey &key, uint seed = 0)
{
    return ::qHash(key.id, seed) ^ ::qHash(key.definition, seed) ^ ::qHash(key.referenced, seed + 1);
}

// The records of one card's text: a card that defines several IDs has one record per ID.
bool sameCard(const DFileCard *a, const DFileCard *b)
{
    return a == b || (a->file == b->file && a->position == b->position);
}

// Whether a card's ID shares its space with that of an earlier card of its family: the earlier
// card's list of cards names it, or the list is empty. Cards of the family "Other" are of every
// kind, and one without a list shares only with cards of its own name.
bool sharesIds(const CardDefinition *earlier, const CardDefinition *later)
{
    if (earlier->family != later->family)
        return false;
    if (!earlier->cards.isEmpty())
        return earlier->cards.contains(later->name);
    const quint8 otherFamily = 0x80;
    return earlier->family != otherFamily || earlier->name == later->name;
}

} // namespace

CrossReferenceDialog::CrossReferenceDialog(QWidget *parent)
    : ToolDialog(nullptr, keyGroup, parent), ui(new Ui::CrossReferenceDialog)
{
    Q_INIT_RESOURCE(checks);
    ui->setupUi(this);
    properties.progressLabel = tr("Loading model...");
    properties.cancelLine = tr(" CANCELED by user.");
    properties.progressSteps = 5;
    setupFrame(ScopeBox::Scopes(), nullptr, true);
    ui->buttonBox->button(QDialogButtonBox::Close)->hide();
    QPalette palette = ui->labelModel->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    ui->labelModel->setPalette(palette);

    refreshCardLists();
    // The lists ask for seven rows and the width of their names: at the bare minimum the wrapped
    // texts of the check boxes would be cut.
    resize(sizeHint().expandedTo(minimumSizeHint()));
    loadSettings();
}

CrossReferenceDialog::~CrossReferenceDialog()
{
    delete ui;
}

// ---- card lists

void CrossReferenceDialog::fillCardList(QTreeWidget *list, int filter)
{
    list->clear();
    const QHash<QString, CardDefinition> definitions = CardLibrary::cardDefinitions();
    if (definitions.isEmpty())
        return;
    const QStringList types = cardTypeNames();
    QVector<QStringList> names(types.size());
    for (const CardDefinition &definition : definitions) {
        if (!definition.family || !passes(definition, filter))
            continue;
        const int index = familyIndex(definition.family);
        if (index > 0 && index < types.size())
            names[index].append(QString::fromLatin1(definition.name));
    }
    QList<QTreeWidgetItem *> groups;
    for (int index = 0; index < types.size(); ++index) {
        if (names.at(index).isEmpty())
            continue;
        std::sort(names[index].begin(), names[index].end());
        auto *group = new QTreeWidgetItem(QStringList {types.at(index)});
        group->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
        for (const QString &name : qAsConst(names.at(index))) {
            auto *card = new QTreeWidgetItem(group, QStringList {name});
            card->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            card->setCheckState(0, Qt::Checked);
        }
        group->setCheckState(0, Qt::Checked);
        groups.append(group);
    }
    list->addTopLevelItems(groups);
}

QString CrossReferenceDialog::selectionSummary(QTreeWidget *list)
{
    QStringList taken;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *group = list->topLevelItem(row);
        if (group->checkState(0) == Qt::Checked)
            taken << group->text(0);
        else if (group->checkState(0) == Qt::PartiallyChecked)
            taken << group->text(0) + QLatin1Char('*');
    }
    return taken.join(QStringLiteral("; "));
}

void CrossReferenceDialog::saveCardList(QTreeWidget *list, const QString &prefix)
{
    const QStringList types = cardTypeNames();
    int flag = 0;
    QVariantMap map;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *group = list->topLevelItem(row);
        const int bit = types.indexOf(group->text(0)) - 1;
        if (bit < 0)
            continue;
        if (group->checkState(0) == Qt::Checked) {
            flag |= 1 << bit;
        } else if (group->checkState(0) == Qt::PartiallyChecked) {
            QStringList checked;
            QStringList others;
            for (int c = 0; c < group->childCount(); ++c)
                (group->child(c)->checkState(0) == Qt::Checked ? checked : others) << group->child(c)->text(0);
            if (others.size() < checked.size()) {
                flag |= 1 << bit;
                map.insert(group->text(0), others);
            } else {
                map.insert(group->text(0), checked);
            }
        }
    }
    DSettings settings;
    settings.setValue(prefix + QStringLiteral("Flag"), flag);
    settings.setValue(prefix + QStringLiteral("Lists"), map);
}

void CrossReferenceDialog::loadCardList(QTreeWidget *list, const QString &prefix, int defaultFlag)
{
    const DSettings settings;
    const int flag = settings.value(prefix + QStringLiteral("Flag"), defaultFlag).toInt();
    const QVariantMap map = settings.value(prefix + QStringLiteral("Lists")).toMap();
    const QStringList types = cardTypeNames();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *group = list->topLevelItem(row);
        const int bit = types.indexOf(group->text(0)) - 1;
        const bool set = bit >= 0 && (flag & (1 << bit));
        group->setCheckState(0, set ? Qt::Checked : Qt::Unchecked);
        const QStringList names = map.value(group->text(0)).toStringList();
        if (names.isEmpty())
            continue;
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem *card = group->child(c);
            if (names.contains(card->text(0)))
                card->setCheckState(0, set ? Qt::Unchecked : Qt::Checked);
        }
    }
}

void CrossReferenceDialog::refreshCardLists()
{
    fillCardList(ui->ctwMissing, References);
    fillCardList(ui->ctwOrphan, PrimaryId | SecondaryId);
    fillCardList(ui->ctwDuplicate, PrimaryId);
    fillCardList(ui->ctwDuplicate2L, References | SecondaryId);
    if (ui->ctwDuplicate2L->topLevelItemCount() > 0)
        ui->ctwDuplicate2L->topLevelItem(0)->setExpanded(true);
    fillCardList(ui->ctwDuplicate2R, PrimaryId | SecondaryId);
}

// ---- settings and form

void CrossReferenceDialog::nastranVersionChanged()
{
    refreshCardLists();
    loadSettings();
}

void CrossReferenceDialog::loadSettings()
{
    const DSettings settings;
    ui->sbBuffer->setMaximum(settings.value(SettingsTable::key(SettingsTable::Key::ResultsBuffer), 10000).toInt() - 1);
    for (const CardListSetting &cardList : cardListSettings(ui))
        loadCardList(cardList.list, cardList.prefix, cardList.defaultFlag);
    ownSettings().load(settings);
}

void CrossReferenceDialog::saveSettings()
{
    {
        DSettings settings;
        ownSettings().save(settings);
    }
    for (const CardListSetting &cardList : cardListSettings(ui))
        saveCardList(cardList.list, cardList.prefix);
}

SettingBindings CrossReferenceDialog::ownSettings() const
{
    return {WidgetBinding::value(ui->sbBuffer, ownKey("buffer"), 100),
            WidgetBinding::checked(ui->gbMissing, ownKey("checkMissing"), true),
            WidgetBinding::checked(ui->gbOrphan, ownKey("checkOrphans"), true),
            WidgetBinding::checked(ui->gbDuplicate, ownKey("checkDuplicates"), true),
            WidgetBinding::checked(ui->gbDuplicate2, ownKey("checkDuplicates2"), true)};
}

void CrossReferenceDialog::updateUi()
{
    const bool anyCheck = ui->gbMissing->isChecked() || ui->gbOrphan->isChecked() || ui->gbDuplicate->isChecked()
        || ui->gbDuplicate2->isChecked();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(modelFile && anyCheck);
}

void CrossReferenceDialog::on_gbMissing_toggled(bool)
{
    updateUi();
}

void CrossReferenceDialog::on_gbOrphan_toggled(bool)
{
    updateUi();
}

void CrossReferenceDialog::on_gbDuplicate_toggled(bool)
{
    updateUi();
}

void CrossReferenceDialog::on_gbDuplicate2_toggled(bool)
{
    updateUi();
}

int CrossReferenceDialog::exec()
{
    setEnabled(true);
    const QString none = QStringLiteral("[None]");
    ui->labelModel->setText(modelFile ? modelFile->fileInfo.fileName() : none);
    ui->labelModel->setToolTip(modelFile ? modelFile->displayPath() : none);
    loadSettings();
    updateUi();
    FirstField::focus(this);
    return QDialog::exec();
}

void CrossReferenceDialog::showOptionsOnly()
{
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
    QPushButton *close = ui->buttonBox->button(QDialogButtonBox::Close);
    const QList<QWidget *> hidden {ui->label, ui->label_2, ui->labelModel, ok, cancel};
    for (QWidget *widget : hidden)
        widget->hide();
    close->show();
    close->setDefault(true);
    exec();
    saveSettings();
    for (QWidget *widget : hidden)
        widget->show();
    close->hide();
    cancel->setDefault(true);
}

int CrossReferenceDialog::outputBuffer() const
{
    return ui->sbBuffer->value();
}

QString CrossReferenceDialog::optionsSummary(const QString &indent) const
{
    const QString no = QStringLiteral("NO");
    const auto yes = [](QTreeWidget *list) { return QStringLiteral("YES [%1]").arg(selectionSummary(list)); };
    return QStringLiteral("%1Missing card check: %2\n%1Orphaned card check: %3\n%1Duplicate card check: %4\n"
                          "%1Secondary duplicate card check: %5")
        .arg(indent, ui->gbMissing->isChecked() ? yes(ui->ctwMissing) : no,
             ui->gbOrphan->isChecked() ? yes(ui->ctwOrphan) : no,
             ui->gbDuplicate->isChecked() ? yes(ui->ctwDuplicate) : no,
             ui->gbDuplicate2->isChecked()
                 ? QStringLiteral("YES [%1] and [%2]")
                       .arg(selectionSummary(ui->ctwDuplicate2L), selectionSummary(ui->ctwDuplicate2R))
                 : no);
}

// ---- the run: a job over the one model entry

bool CrossReferenceDialog::needsReferences() const
{
    return ui->gbMissing->isChecked() || ui->gbOrphan->isChecked() || ui->gbDuplicate2->isChecked();
}

bool CrossReferenceDialog::loadModel(DModel *model, int levels, ToolProgressDialog *progress)
{
    QFutureWatcher<void> *watcher = model->loadWatcher();
    QMetaObject::Connection cancel;
    if (progress)
        cancel = connect(progress, &QProgressDialog::canceled, watcher, &QFutureWatcher<void>::cancel);
    model->loadModel(levels);
    QEventLoop loop;
    connect(watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // A load that has ended already is not waited for; a superseded load's notice waits on.
    while (model->isLoading())
        loop.exec();
    disconnect(cancel);
    return !watcher->isCanceled();
}

bool CrossReferenceDialog::acceptRun()
{
    if (!CardLibrary::isLoaded()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("A Nastran library is not loaded and therefore the model cannot be cross-referenced.\n"
                                "Go to 'Tools->Options->General' to specify a library."));
        return false;
    }
    return !modelFile.isNull();
}

ScopeFiles::List CrossReferenceDialog::runEntries() const
{
    ScopeFiles::Entry entry;
    entry.kind = ScopeFiles::ModelFile;
    entry.file = modelFile;
    entry.path = modelFile->path();
    entry.name = modelFile->fileInfo.fileName();
    ScopeFiles::List list;
    list.entries.append(entry);
    return list;
}

ToolJob::Lines CrossReferenceDialog::headerLines(ScopeBox::Scope) const
{
    return {{tr("Actions: Cross-reference current model '%1'").arg(modelFile->displayPath()), modelFile->path()}};
}

void CrossReferenceDialog::startWalk(const ScopeFiles::List &)
{
    runCanceled = false;
}

void CrossReferenceDialog::processEntry(const ScopeFiles::Entry &entry)
{
    DModel *model = entry.file->fileTree()->cardModel;
    ToolProgressDialog *progress = this->progress();
    bool going = true;
    if (!model->isCurrent(0)) {
        report->status(tr("Loading model..."), 0);
        loadModel(model, 0, progress);
        going = !pollCancel();
    }
    if (going && !model->stopReason().isEmpty())
        report->text(tr(" ERROR: %1").arg(model->stopReason()));
    const auto step = [&](const QString &label, int value) {
        if (!going)
            return false;
        if (!label.isEmpty())
            progress->setLabelText(label);
        progress->setValue(value);
        going = !pollCancel();
        return going;
    };
    if (step(tr("Cross-referencing model..."), 1) && needsReferences()) {
        report->status(tr("Cross-referencing..."), 0);
        fetchReferences(model);
    }
    fileTexts.clear();
    fileNames.clear();
    nameModelFiles(model);
    if (step(tr("Checking for Missing cards..."), 1) && ui->gbMissing->isChecked()) {
        report->text(tr(" Missing card check [%1]:").arg(selectionSummary(ui->ctwMissing)));
        report->status(tr("Checking for missing cards..."), 0);
        const Definitions definitions = ui->ctwMissing->checkedCardDefinitions();
        const int n = runCheck([&] { return checkMissing(definitions, QStringLiteral("  ")); });
        report->text(n > 0 ? tr(" TOTAL missing = %L1\n").arg(n) : tr("  No missing cards found.\n"));
    }
    if (step(tr("Checking for Orphaned cards..."), 2) && ui->gbOrphan->isChecked()) {
        report->text(tr(" Orphaned card check [%1]:").arg(selectionSummary(ui->ctwOrphan)));
        report->status(tr("Checking for orphaned cards..."), 0);
        const Definitions definitions = ui->ctwOrphan->checkedCardDefinitions();
        const int n = runCheck([&] { return checkOrphans(definitions, QStringLiteral("  ")); });
        report->text(n > 0 ? tr(" TOTAL orphans = %L1\n").arg(n) : tr("  No orphaned cards found.\n"));
    }
    if (step(tr("Checking for Duplicate cards..."), 3) && ui->gbDuplicate->isChecked()) {
        report->text(tr(" Duplicate card check [%1]:").arg(selectionSummary(ui->ctwDuplicate)));
        report->status(tr("Checking for duplicate cards..."), 0);
        const Definitions definitions = ui->ctwDuplicate->checkedCardDefinitions();
        const int n = runCheck([&] { return checkDuplicates(definitions, QStringLiteral("  ")); });
        report->text(n > 0 ? tr(" TOTAL duplicates = %L1\n").arg(n) : tr("  No duplicate cards found.\n"));
    }
    if (step(tr("Checking for Secondary Duplicate cards..."), 4) && ui->gbDuplicate2->isChecked()) {
        report->text(tr(" Secondary duplicate card check [%1] and [%2]:")
                         .arg(selectionSummary(ui->ctwDuplicate2L), selectionSummary(ui->ctwDuplicate2R)));
        report->status(tr("Checking for secondary duplicate cards..."), 0);
        const Definitions left = ui->ctwDuplicate2L->checkedCardDefinitions();
        const Definitions right = ui->ctwDuplicate2R->checkedCardDefinitions();
        const int n = runCheck([&] { return checkSecondaryDuplicates(left, right, QStringLiteral("  ")); });
        report->text(n > 0 ? tr(" TOTAL secondary duplicates = %L1\n").arg(n)
                           : tr("  No secondary duplicate cards found.\n"));
    }
    step(QString(), 5);
    fileTexts.clear();
    fileNames.clear();
}

void CrossReferenceDialog::endWalk()
{
    runCanceled = pollCancel();
}

QStringList CrossReferenceDialog::totalLines() const
{
    const DModel *model = modelFile->fileTree()->cardModel;
    const int errors = model->errorCards().size();
    const int warnings = model->warningCards().size();
    if (runCanceled || (!errors && !warnings))
        return {};
    return {tr(" Warning: There were card syntax issues found that may affect the cross-referencing "
               "results (%1 errors, %2 warnings). Run the 'Check Syntax' tool for more information.")
                .arg(errors)
                .arg(warnings)};
}

void CrossReferenceDialog::finishRun()
{
    if (runCanceled)
        report->status(tr("Canceled by user."), 3000);
    else
        report->status(tr("Finished cross-referencing."), 3000);
}

// A cancelled run keeps the settings as they were.
void CrossReferenceDialog::saveOwnSettings(DSettings &settings) const
{
    if (runCanceled)
        return;
    ownSettings().save(settings);
    for (const CardListSetting &cardList : cardListSettings(ui))
        saveCardList(cardList.list, cardList.prefix);
}

int CrossReferenceDialog::runChecksOnModel(QSharedPointer<DFile> model, const std::function<bool()> &canceled)
{
    if (!model)
        return 0;
    const QSharedPointer<DFile> previous = modelFile;
    modelFile = model;
    if (needsReferences())
        model->fileTree()->cardModel->concurrentFetchMore(QModelIndex());
    fileTexts.clear();
    fileNames.clear();
    const QString indent = QStringLiteral("   ");
    int total = 0;
    const auto run = [&](QGroupBox *box, const std::function<int()> &check, const QString &totalLine) {
        QCoreApplication::processEvents();
        if (!box->isChecked() || (canceled && canceled()))
            return;
        const int n = check();
        if (n > 1)
            report->text(totalLine.arg(n));
        total += n;
    };
    run(
        ui->gbMissing, [&] { return checkMissing(ui->ctwMissing->checkedCardDefinitions(), indent); },
        tr("   TOTAL missing = %L1\n"));
    run(
        ui->gbOrphan, [&] { return checkOrphans(ui->ctwOrphan->checkedCardDefinitions(), indent); },
        tr("   TOTAL orphans = %L1\n"));
    run(
        ui->gbDuplicate, [&] { return checkDuplicates(ui->ctwDuplicate->checkedCardDefinitions(), indent); },
        tr("   TOTAL duplicates = %L1\n"));
    run(
        ui->gbDuplicate2,
        [&] {
            return checkSecondaryDuplicates(ui->ctwDuplicate2L->checkedCardDefinitions(),
                                            ui->ctwDuplicate2R->checkedCardDefinitions(), indent);
        },
        tr("   TOTAL secondary duplicates = %L1\n"));
    fileTexts.clear();
    fileNames.clear();
    modelFile = previous;
    return total;
}

// ---- slices and the pool

void CrossReferenceDialog::fetchReferences(DModel *model)
{
    // Row by row on the GUI thread, as the card view fetches them; the event loop runs between
    // slices (nothing else changes the table meanwhile: the run is modal).
    const int rows = model->rowCount();
    QElapsedTimer slice;
    slice.start();
    for (int row = 0; row < rows; ++row) {
        model->fetchToDepth(model->index(row, 0), 0);
        if ((row & 1023) == 1023 && slice.elapsed() >= sliceMilliseconds) {
            if (pollCancel() || model->rowCount() != rows)
                return;
            slice.restart();
        }
    }
}

void CrossReferenceDialog::nameModelFiles(const DModel *model)
{
    // Among the widest rows is the first row of each file.
    const QVector<DModelItem *> &rows = model->rootItem()->children;
    for (const int row : model->widestRows()) {
        if (row < rows.size() && rows.at(row)->card)
            modelFileName(rows.at(row)->card);
    }
}

int CrossReferenceDialog::runCheck(const std::function<int()> &check)
{
    // The check reads the table and the files' texts on the pool, and the names of the files that
    // nameModelFiles took before. Its lines reach the dock in their order.
    const int found = callOffThread(check);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return found;
}

// ---- findings

QString CrossReferenceDialog::excerpt(const DFileCard *card)
{
    auto it = fileTexts.find(card->file);
    if (it == fileTexts.end())
        it = fileTexts.insert(card->file, card->file ? card->file->text(true) : QString());
    QStringRef text = it->midRef(card->position, card->length);
    // The card's first line: a line break inside the first 16 characters would split the report line.
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0)
        text = text.left(lineEnd);
    return text.left(16).trimmed().toString() + QStringLiteral(" ...");
}

QString CrossReferenceDialog::modelFileName(const DFileCard *card)
{
    auto it = fileNames.find(card->file);
    if (it == fileNames.end()) {
        const DFileTreeItem *item = card->file ? modelFile->fileTree()->itemOf(card->file) : nullptr;
        it = fileNames.insert(card->file, item ? item->includePath : QStringLiteral("[unknown]"));
    }
    return *it;
}

void CrossReferenceDialog::emitCardLine(const DFileCard *card, const QString &line)
{
    report->filePosition(card->file ? card->file->path() : QString(), line, card->position, card->length);
}

void CrossReferenceDialog::emitOverflow(const QString &indent, const QString &what)
{
    report->text(indent
                 + tr("*** OVERFLOW - only the first %L1 %2 have been reported. ***").arg(outputBuffer()).arg(what));
}

int CrossReferenceDialog::checkMissing(const Definitions &definitions, const QString &indent)
{
    const int buffer = outputBuffer();
    const DModelItem *root = modelFile->fileTree()->cardModel->rootItem();
    Participation takesPart(definitions);
    int n = 0;
    const DFileCard *previous = nullptr;
    for (const DModelItem *item : root->children) {
        // The further records of a card that defines several IDs (LSEQ, ...) hold its references
        // again: each card is reported once.
        const bool copy = previous && previous->file == item->card->file && previous->position == item->card->position;
        previous = item->card;
        if (copy || !takesPart(item->card))
            continue;
        for (const DModelItem *child : item->children) {
            if (child->card)
                continue;
            if (n++ < buffer) {
                emitCardLine(item->card,
                             indent
                                 + tr("MISSING id: '%1' in card: '%2' from model file: '%3'")
                                       .arg(item->referencedId(child))
                                       .arg(excerpt(item->card), modelFileName(item->card)));
            }
        }
    }
    if (n > buffer)
        emitOverflow(indent, tr("missing cards"));
    return n;
}

int CrossReferenceDialog::checkOrphans(const Definitions &definitions, const QString &indent)
{
    const int buffer = outputBuffer();
    const QVector<DModelItem *> &rows = modelFile->fileTree()->cardModel->rootItem()->children;
    RecordNumbers numbers(rows);
    // The records that some reference row holds.
    std::vector<bool> referenced(size_t(numbers.count()), false);
    for (const DModelItem *item : rows) {
        for (const DModelItem *child : item->children) {
            const int number = child->card ? numbers.number(child->card) : -1;
            if (number >= 0)
                referenced[size_t(number)] = true;
        }
    }
    // Candidates in load order: every card record of the model is a top-level item.
    Participation takesPart(definitions);
    int n = 0;
    for (const DModelItem *item : rows) {
        const DFileCard *card = item->card;
        if (referenced[size_t(numbers.number(card))]
            || !(card->card.flags & (DCard::PrimaryKeyId | DCard::SecondaryKeyId)) || !takesPart(card))
            continue;
        if (n++ < buffer) {
            emitCardLine(card,
                         indent
                             + tr("ORPHANED id: '%1' in card: '%2' from model file: '%3'")
                                   .arg(card->card.id)
                                   .arg(excerpt(card), modelFileName(card)));
        }
    }
    if (n > buffer)
        emitOverflow(indent, tr("orphaned cards"));
    return n;
}

int CrossReferenceDialog::checkDuplicates(const Definitions &definitions, const QString &indent)
{
    const int buffer = outputBuffer();
    const CardIdIndex &byId = modelFile->fileTree()->cardModel->cardsById();
    int n = 0;
    const auto reportPair = [&](const QStringList &lines, const DFileCard *first, const DFileCard *second) {
        if (n++ >= buffer)
            return;
        report->text(lines.at(0));
        emitCardLine(first, lines.at(1));
        emitCardLine(second, lines.at(2));
    };
    QVector<const DFileCard *> records;
    QVector<const DFileCard *> kept;
    QHash<const CardDefinition *, const DFileCard *> singletons;
    Participation takesPart(definitions);
    // The records of one ID stand together, the one inserted (loaded) last first.
    for (auto it = byId.cbegin(); it != byId.cend();) {
        const int id = it.key();
        // Most IDs have one record.
        auto next = it;
        ++next;
        if (next == byId.cend() || next.key() != id) {
            it = next;
            continue;
        }
        records.clear();
        for (; it != byId.cend() && it.key() == id; ++it)
            records.append(it.value());
        if (id != 0) {
            // Each card against the first kept card of its ID space; one of a space not seen yet
            // is kept, so that later cards of every space find theirs.
            kept.clear();
            for (const DFileCard *card : qAsConst(records)) {
                if (!(card->card.flags & DCard::PrimaryKeyId) || !takesPart(card))
                    continue;
                const auto earlier = std::find_if(kept.cbegin(), kept.cend(), [card](const DFileCard *first) {
                    return sharesIds(first->card.definition, card->card.definition);
                });
                if (earlier == kept.cend()) {
                    kept.append(card);
                    continue;
                }
                const DFileCard *first = *earlier;
                reportPair(
                    {indent + tr("DUPLICATE id: '%1' found in:").arg(id),
                     indent + tr(" this card: '%1' from model file: '%2'").arg(excerpt(first), modelFileName(first)),
                     indent + tr("  and card: '%1' from model file: '%2'").arg(excerpt(card), modelFileName(card))},
                    first, card);
            }
        } else {
            singletons.clear();
            for (const DFileCard *card : qAsConst(records)) {
                if (!takesPart(card) || card->card.definition->family != 0x01)
                    continue;
                const CardDefinition *definition = card->card.definition;
                auto found = singletons.find(definition);
                if (found == singletons.end()) {
                    singletons.insert(definition, card);
                    continue;
                }
                reportPair({indent + tr("DUPLICATE singleton: '%1' found in:").arg(card->card.name()),
                            indent + tr(" this model file: '%1'").arg(modelFileName(*found)),
                            indent + tr("  and model file: '%1'").arg(modelFileName(card))},
                           *found, card);
            }
        }
    }
    if (n > buffer)
        emitOverflow(indent, tr("duplicate cards"));
    return n;
}

int CrossReferenceDialog::checkSecondaryDuplicates(const Definitions &left, const Definitions &right,
                                                   const QString &indent)
{
    const int buffer = outputBuffer();
    const DModelItem *root = modelFile->fileTree()->cardModel->rootItem();
    // The first card of each key, and the card that met the key last: a card that names one card
    // twice (FORCE1 with G = G2) meets its key once.
    struct Holders
    {
        const DFileCard *first;
        const DFileCard *last;
    };
    QHash<SecondaryKey, Holders> firsts;
    Participation inLeft(left);
    Participation inRight(right);
    int n = 0;
    for (const DModelItem *item : root->children) {
        const DFileCard *card = item->card;
        if (!item->isExpandable() || !(card->card.flags & DCard::SecondaryKeyId) || !inLeft(card))
            continue;
        for (const DModelItem *child : item->children) {
            const DFileCard *referenced = child->card;
            if (!inRight(referenced))
                continue;
            const SecondaryKey key {card->card.id, card->card.definition, referenced};
            auto found = firsts.find(key);
            if (found == firsts.end()) {
                firsts.insert(key, {card, card});
                continue;
            }
            if (found->last == card || sameCard(found->first, card))
                continue;
            found->last = card;
            if (n++ >= buffer)
                continue;
            const DFileCard *first = found->first;
            report->text(indent
                         + tr("SECONDARY DUPLICATE id '%1' and reference card '%2' with id '%3' found in:")
                               .arg(card->card.id)
                               .arg(referenced->card.name())
                               .arg(referenced->card.id));
            emitCardLine(
                first, indent + tr(" this card: '%1' from model file: '%2'").arg(excerpt(first), modelFileName(first)));
            emitCardLine(card,
                         indent + tr("  and card: '%1' from model file: '%2'").arg(excerpt(card), modelFileName(card)));
        }
    }
    if (n > buffer)
        emitOverflow(indent, tr("secondary duplicate cards"));
    return n;
}
