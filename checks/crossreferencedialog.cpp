/*
 * Offers the cross-reference checks as a form with five checkable card lists, filled from the
 * definitions of the card library. A filled list has every card checked; the stored states are
 * then put on it, so filling comes before loading. Opening the dialog loads the settings again,
 * and the OK button follows the model and the check boxes. For a run, makeJob() copies the form
 * into a CrossReferenceChoice and hands it to a CrossReferenceJob with the model. Check states are
 * stored compactly, as one bit per card type and a list of exceptions, which saveCardList() and
 * loadCardList() must read alike.
 */
#include "checks/crossreferencedialog.h"

#include "checks/checkabletreewidget.h"
#include "checks/crossreferencechecks.h"
#include "checks/crossreferencejob.h"
#include "checks/syntaxcheck.h"
#include "core/card/cardlibrary.h"
#include "core/file/dfile.h"
#include "core/file/dfiletree.h"
#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/firstfield.h"
#include "modeltree/dmodel.h"
#include "search/toolprogressdialog.h"
#include "search/widgetbinding.h"
#include "ui_crossreferencedialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// The group of this dialog's settings keys.
const QString keyGroup = SettingsTable::groupPrefix(SettingsTable::Group::CrossReference);

// A card list with the key prefix of its settings and its default flag.
struct CardListSetting
{
    QTreeWidget *list;
    QString prefix;
    // One bit per card type, bit 0 for index 1 of cardTypeNames(): 255 checks the types at indexes
    // 1 to 8, 4 only the one at index 3.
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

// The index in cardTypeNames of a family code (one bit), 0 for none.
int familyIndex(quint8 family)
{
    // Counts the shifts until nothing is left: 0x01 gives 1, 0x04 gives 3 and 0x80 gives 8.
    int index = 0;
    for (; family; family >>= 1)
        ++index;
    return index;
}

bool passes(const CardDefinition &definition, int filter)
{
    // The two ID filters are alternatives, References is a further condition. PrimaryId |
    // SecondaryId takes a card with either key; References | SecondaryId takes one that has a
    // secondary key and also refers to other cards. A filter without an ID bit asks for no key.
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

} // namespace

CrossReferenceDialog::CrossReferenceDialog(QWidget *parent)
    : ToolDialog(nullptr, keyGroup, parent), ui(new Ui::CrossReferenceDialog)
{
    // Resources in a static library are registered only by such a call. It stands before setupUi()
    // so that the form can already use them.
    Q_INIT_RESOURCE(checks);
    ui->setupUi(this);
    properties.progressLabel = tr("Loading model...");
    properties.cancelLine = tr(" CANCELED by user.");
    properties.finishStatus = tr("Finished cross-referencing.");
    properties.cancelStatus = tr("Canceled by user.");
    // A cancelled run keeps the settings as they were.
    properties.savesCanceledRun = false;
    properties.outputs
        = ToolReport::TextLines | ToolReport::FileLines | ToolReport::FilePositionLines | ToolReport::StatusMessages;
    properties.shownOutputs = ToolReport::TextLines | ToolReport::FileLines;
    setupFrame(ScopeBox::Scopes(), nullptr);
    // Close is for showOptionsOnly(), which shows it while the options are open and hides it
    // again.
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
    // Cleared before the library is looked at, so that no names of an earlier library stay when
    // there are no definitions. The reset of the model also makes a CheckableTreeWidget gather its
    // checked definitions anew.
    list->clear();
    const QHash<QString, CardDefinition> definitions = CardLibrary::cardDefinitions();
    if (definitions.isEmpty())
        return;
    const QStringList types = cardTypeNames();
    // One name list per card type, at the index that familyIndex() gives. Index 0 gets no names
    // and therefore no group.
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
        // The definitions come from a hash, whose order is arbitrary.
        std::sort(names[index].begin(), names[index].end());
        auto *group = new QTreeWidgetItem(QStringList {types.at(index)});
        // With ItemIsAutoTristate a group shows the state of its cards, partly checked when they
        // differ, and a state set on the group goes to all its cards. Saving and loading the lists
        // rely on both.
        group->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
        for (const QString &name : qAsConst(names.at(index))) {
            auto *card = new QTreeWidgetItem(group, QStringList {name});
            card->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            card->setCheckState(0, Qt::Checked);
        }
        group->setCheckState(0, Qt::Checked);
        groups.append(group);
    }
    // The list owns the groups and their cards from here on; its next clear() deletes them.
    list->addTopLevelItems(groups);
}

// Names the checked groups and marks a partly checked one with a star, leaving out the others: A
// checked, B partly checked and C unchecked give "A; B*".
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

// Stores a bit for each group and, for a partly checked one, the shorter list of names. With the
// bit set the list names the unchecked cards, with the bit clear the checked ones. Of ten cards
// with eight checked, the bit and the two unchecked names are stored; with three checked, no bit
// and those three names.
void CrossReferenceDialog::saveCardList(QTreeWidget *list, const QString &prefix)
{
    const QStringList types = cardTypeNames();
    int flag = 0;
    QVariantMap map;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *group = list->topLevelItem(row);
        // Gives -1 for index 0 and -2 for a name that is not a card type; neither has a bit.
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
            // At equal length the checked names are stored and the bit stays clear. A partly
            // checked group has cards of both kinds, so the stored list is not empty, as
            // loadCardList() needs to tell it from a whole group.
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
        // Sets every card of the group through its tristate flag. The exceptions must follow, or
        // this would overwrite them.
        group->setCheckState(0, set ? Qt::Checked : Qt::Unchecked);
        const QStringList names = map.value(group->text(0)).toStringList();
        if (names.isEmpty())
            continue;
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem *card = group->child(c);
            // A listed card gets the opposite of its group's bit, and the group then shows as
            // partly checked by itself. Stored names that the list does not hold have no effect.
            if (names.contains(card->text(0)))
                card->setCheckState(0, set ? Qt::Unchecked : Qt::Checked);
        }
    }
}

void CrossReferenceDialog::refreshCardLists()
{
    // The filters follow what each check looks at: references for the missing cards, an ID of
    // their own for the orphans. For the secondary duplicates the left list has the referencing
    // cards and the right one the cards they reference.
    fillCardList(ui->ctwMissing, References);
    fillCardList(ui->ctwOrphan, PrimaryId | SecondaryId);
    fillCardList(ui->ctwDuplicate, PrimaryId);
    fillCardList(ui->ctwDuplicate2L, References | SecondaryId);
    // A list filled without definitions has no first group to expand.
    if (ui->ctwDuplicate2L->topLevelItemCount() > 0)
        ui->ctwDuplicate2L->topLevelItem(0)->setExpanded(true);
    fillCardList(ui->ctwDuplicate2R, PrimaryId | SecondaryId);
}

// ---- settings and form

void CrossReferenceDialog::nastranVersionChanged()
{
    // Filling checks every card again, so the stored states have to be put back afterwards.
    // Choices not saved by then are lost.
    refreshCardLists();
    loadSettings();
}

void CrossReferenceDialog::loadSettings()
{
    const DSettings settings;
    // Set before the stored buffer is loaded, because a spin box cuts a value to its range: under
    // a lower old maximum a stored 5000 would be cut. With the default of 10000 the largest value
    // is 9999.
    ui->sbBuffer->setMaximum(settings.value(SettingsTable::key(SettingsTable::Key::ResultsBuffer), 10000).toInt() - 1);
    for (const CardListSetting &cardList : cardListSettings(ui))
        loadCardList(cardList.list, cardList.prefix, cardList.defaultFlag);
    ownSettings().load(settings);
}

void CrossReferenceDialog::saveSettings()
{
    {
        // The block ends this settings object before saveCardList() opens one of its own.
        DSettings settings;
        ownSettings().save(settings);
    }
    for (const CardListSetting &cardList : cardListSettings(ui))
        saveCardList(cardList.list, cardList.prefix);
}

// Loading and saving both go through these bindings, so each key and its default stand in one
// place. The card lists are not among them: they have their own format.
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
    bool anyCheck = false;
    for (const CheckControls &controls : checkControls())
        anyCheck = anyCheck || controls.box->isChecked();
    // A run needs a model and at least one chosen check; makeJob() relies on neither and tests the
    // model again.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(modelFile && anyCheck);
}

// setupUi() connects this slot by its name, as it does the three that follow: if the box or the
// slot is renamed alone, the connection is lost without a compile error.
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
    // Needed even after loading: a box that keeps its state emits no toggled signal, and the model
    // may have changed since the dialog was last open.
    updateUi();
    FirstField::focus(this);
    return QDialog::exec();
}

// Uses the same form to edit the options without a run: what belongs to a model or a run is hidden
// while the dialog is open and shown again afterwards.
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
    // The result of exec() is not read, so the options are saved however the dialog was closed.
    // This must come before the next exec(), which loads the stored values over the form.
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

// ---- the run: a job over the one model entry

std::array<CrossReferenceDialog::CheckControls, CrossReferenceChoice::kindCount>
CrossReferenceDialog::checkControls() const
{
    std::array<CheckControls, CrossReferenceChoice::kindCount> controls;
    // The index is the Kind, so the order of these lines does not matter. A null right-hand list
    // tells chosenChecks() that the check has only one.
    controls[CrossReferenceChoice::Missing] = {ui->gbMissing, ui->ctwMissing, nullptr};
    controls[CrossReferenceChoice::Orphans] = {ui->gbOrphan, ui->ctwOrphan, nullptr};
    controls[CrossReferenceChoice::Duplicates] = {ui->gbDuplicate, ui->ctwDuplicate, nullptr};
    controls[CrossReferenceChoice::SecondaryDuplicates] = {ui->gbDuplicate2, ui->ctwDuplicate2L, ui->ctwDuplicate2R};
    return controls;
}

CrossReferenceChoice CrossReferenceDialog::chosenChecks() const
{
    CrossReferenceChoice choice;
    const auto controls = checkControls();
    for (const CrossReferenceChoice::Kind kind : CrossReferenceChoice::kinds) {
        const CheckControls &form = controls[kind];
        CrossReferenceChoice::Check &check = choice[kind];
        // The summary and definitions are taken for a check that is not chosen as well; this flag
        // alone marks it as left out.
        check.chosen = form.box->isChecked();
        check.summary = selectionSummary(form.list);
        // These are pointers to the library's definitions, and the checks compare them with the
        // pointers the cards carry: a definition of the same name at another address would not
        // match.
        check.definitions = form.list->checkedCardDefinitions();
        if (form.rightList) {
            check.rightSummary = selectionSummary(form.rightList);
            check.rightDefinitions = form.rightList->checkedCardDefinitions();
        }
    }
    choice.buffer = outputBuffer();
    return choice;
}

// Gives no job without a library, after a message, and none without a model, silently, since
// updateUi() keeps OK disabled in that case.
std::unique_ptr<ToolJob> CrossReferenceDialog::makeJob()
{
    if (!CardLibrary::isLoaded()) {
        QMessageBox::warning(
            this, windowTitle(),
            SyntaxCheck::libraryMissingText(
                tr("A Nastran library is not loaded and therefore the model cannot be cross-referenced.")));
        return nullptr;
    }
    if (!modelFile)
        return nullptr;
    ToolJob::Plan plan;
    plan.header
        = {{tr("Actions: Cross-reference current model '%1'").arg(modelFile->displayPath()), modelFile->path()}};
    ScopeFiles::Entry entry;
    entry.kind = ScopeFiles::ModelFile;
    entry.file = modelFile;
    entry.path = modelFile->path();
    entry.name = modelFile->fileInfo.fileName();
    plan.entries.entries.append(entry);
    // Loading, fetching and the four checks.
    plan.progressSteps = 5;

    CrossReferenceJob::Setup setup;
    setup.model = modelFile;
    setup.checks = chosenChecks();
    return std::make_unique<CrossReferenceJob>(*report, plan, setup);
}

// Only the bindings go into the settings passed in; each card list is written through the settings
// object that saveCardList() opens.
void CrossReferenceDialog::saveOwnSettings(DSettings &settings)
{
    ownSettings().save(settings);
    for (const CardListSetting &cardList : cardListSettings(ui))
        saveCardList(cardList.list, cardList.prefix);
}
