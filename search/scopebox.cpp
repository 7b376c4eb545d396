/*
 * Lets the user pick where a search runs and holds the options that go with each choice. The ids
 * in the button group are Scope values, so the checked button converts straight to a scope, and
 * the hidden rbNone stands for no choice. Toggling a button makes updateUi() show the matching
 * option row, while edits of the folder and filter fields keep folderDirectory and flags ready for
 * a directory walk. setScopes() must come before history is loaded or saved, since only the
 * settings of offered scopes take part.
 */
#include "search/scopebox.h"

#include "core/settings/dsettings.h"
#include "core/settings/settingstable.h"
#include "editor/returnmovesfocus.h"
#include "search/widgetbinding.h"
#include "ui_scopebox.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QRegExp>
#include <QRegularExpression>

#include <iterator>

namespace {

// Built during static initialisation, so groupPrefix() must not need another file's static
// objects.
const QString defaultPrefix = SettingsTable::groupPrefix(SettingsTable::Group::SearchHistory);

// Scope buttons in the order selectEnabledScope() tries them.
const ScopeBox::Scope scopeOrder[] = {ScopeBox::CurrentSelection, ScopeBox::ActiveFile, ScopeBox::AllFiles,
                                      ScopeBox::ModelFiles, ScopeBox::FolderFiles};

} // namespace

ScopeBox::ScopeBox(QWidget *parent) : QGroupBox(parent), ui(new Ui::ScopeBox), buttons(new QButtonGroup(this))
{
    // Also connects slots such as on_comboFolder_currentTextChanged() by their names: renaming a
    // widget without its slot silently breaks the connection.
    ui->setupUi(this);
    ReturnMovesFocus::install(this, {ui->comboFolder, ui->comboFileFilter});
    // Taken before any field is coloured, as setWarned() goes back to it.
    normalPalette = ui->comboFolder->palette();
    ui->rbNone->hide();
    buttons->setExclusive(true);
    buttons->addButton(ui->rbNone, None);
    buttons->addButton(ui->rbCurrentSelection, CurrentSelection);
    buttons->addButton(ui->rbActiveFile, ActiveFile);
    buttons->addButton(ui->rbAllFiles, AllFiles);
    buttons->addButton(ui->rbModelFiles, ModelFiles);
    buttons->addButton(ui->rbFolderFiles, FolderFiles);
    // The names show beside their buttons: room for about 32 characters before the middle is elided,
    // however narrow the dialog starts.
    const int nameRoom = fontMetrics().averageCharWidth() * 32;
    for (QLabel *label : {ui->labelActiveFile, ui->labelAllFiles, ui->labelModelFile}) {
        label->setForegroundRole(QPalette::Link);
        label->setMinimumWidth(nameRoom);
    }
    ui->comboFolder->setMaxCount(historyLength);
    ui->comboFileFilter->setMaxCount(historyLength);

    connect(buttons, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this, &ScopeBox::updateUi);
    // Sent for clicks, while buttonToggled above also follows changes made in code.
    // setCurrentScope() and setScopes() therefore update the rows without a scopeChanged.
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) { emit scopeChanged(Scopes(id)); });

    // These three calls give the directory, the warning colours and the iterator flags a defined
    // start before any field changes.
    on_comboFolder_currentTextChanged(QString());
    on_comboFileFilter_currentTextChanged(QString());
    on_cbIncludeSubfolders_toggled(false);
    ui->cbInFiles->hide();
    ui->rbFolderFiles->setChecked(true);
}

ScopeBox::ScopeBox(ScopeBox::Scopes scopes, QWidget *parent) : ScopeBox(parent)
{
    setScopes(scopes);
}

ScopeBox::~ScopeBox()
{
    delete ui;
}

QList<QWidget *> ScopeBox::optionControls() const
{
    return {ui->labelIncludeLevels, ui->cbInFiles, ui->cbIncludeSubfolders, ui->labelFolder, ui->labelFileFilter};
}

ScopeBox::Scope ScopeBox::currentScope() const
{
    const int id = buttons->checkedId();
    // checkedId() is -1 when no button is checked.
    return id < 0 ? None : Scope(id);
}

ScopeBox::Scopes ScopeBox::enabledScopes() const
{
    Scopes scopes;
    for (Scope scope : scopeOrder) {
        // Asks about the button and its parents below this box, so scopes still count as enabled
        // while the whole box is disabled.
        if (buttons->button(scope)->isEnabledTo(this))
            scopes |= scope;
    }
    return scopes;
}

// The texts run parallel to scopeOrder: AllFiles, third there, gets texts.value(2). A list that is
// too short gives an empty string, and so does None.
QString ScopeBox::textFor(Scope scope, const QStringList &texts)
{
    for (int i = 0; i < int(std::size(scopeOrder)); ++i) {
        if (scopeOrder[i] == scope)
            return texts.value(i);
    }
    return QString();
}

int ScopeBox::maxIncludeLevel() const
{
    // The row number is the level, so the order of the combo's rows carries meaning.
    return ui->comboIncludeLevels->currentIndex();
}

bool ScopeBox::inFiles() const
{
    // isHidden() instead of isVisible(): the option still counts while its row or the dialog is
    // not on screen, but not once the check box itself is hidden.
    return !ui->cbInFiles->isHidden() && ui->cbInFiles->isChecked();
}

QString ScopeBox::folder() const
{
    return ui->comboFolder->currentText();
}

QString ScopeBox::fileFilter() const
{
    return ui->comboFileFilter->currentText();
}

bool ScopeBox::includeSubfolders() const
{
    return ui->cbIncludeSubfolders->isChecked();
}

// Carries the folder's path, the files-only filter and the name patterns; together with
// iteratorFlags() it can start a QDirIterator.
QDir ScopeBox::directory() const
{
    return folderDirectory;
}

QDirIterator::IteratorFlags ScopeBox::iteratorFlags() const
{
    return flags;
}

void ScopeBox::setScopes(ScopeBox::Scopes scopes)
{
    // Set first, because reserveOptionRows() below reads it, and historySettings() later.
    offered = scopes;

    ui->rbCurrentSelection->setVisible(scopes & CurrentSelection);
    ui->rbActiveFile->setVisible(scopes & ActiveFile);
    ui->labelActiveFile->setVisible(scopes & ActiveFile);
    ui->rbAllFiles->setVisible(scopes & AllFiles);
    ui->labelAllFiles->setVisible(scopes & AllFiles);
    ui->rbModelFiles->setVisible(scopes & ModelFiles);
    ui->labelModelFile->setVisible(scopes & ModelFiles);
    ui->wModelFiles->setVisible((scopes & ModelFiles) && modelOptionsShown);
    ui->rbFolderFiles->setVisible(scopes & FolderFiles);
    ui->cbIncludeSubfolders->setVisible(scopes & FolderFiles);
    ui->wFolderFiles->setVisible(scopes & FolderFiles);
    reserveOptionRows();

    for (Scope scope : scopeOrder)
        buttons->button(scope)->setEnabled(scopes & scope);

    // The group is exclusive: the last offered button of this sequence stays checked.
    ui->rbNone->setChecked(true);
    // With ActiveFile and FolderFiles offered this ends on ActiveFile; with nothing offered rbNone
    // stays. The toggles run updateUi(), which narrows the option rows shown above to the checked
    // scope's.
    for (Scope scope : {CurrentSelection, FolderFiles, ModelFiles, AllFiles, ActiveFile}) {
        if (scopes & scope)
            buttons->button(scope)->setChecked(true);
    }
}

void ScopeBox::setScopesEnabled(ScopeBox::Scopes scopes, bool enabled)
{
    for (Scope scope : scopeOrder) {
        if (scopes & scope)
            buttons->button(scope)->setEnabled(enabled);
    }
    if (scopes & ModelFiles)
        ui->wModelFiles->setEnabled(enabled);
    if (scopes & FolderFiles)
        ui->wFolderFiles->setEnabled(enabled);
    // The checked scope may just have been disabled, or a first one enabled while None was
    // checked.
    selectEnabledScope();
}

// Matches a single scope exactly: a combination such as ActiveFile | AllFiles checks rbNone, as
// None does. Whether the scope is offered or enabled is not looked at.
void ScopeBox::setCurrentScope(ScopeBox::Scopes scope)
{
    QAbstractButton *button = nullptr;
    for (Scope single : scopeOrder) {
        if (scope == single)
            button = buttons->button(single);
    }
    (button ? button : ui->rbNone)->setChecked(true);
}

void ScopeBox::setActiveFileName(const QString &name)
{
    activeFileName = name;
    setLabelText(&activeFileText, name.isEmpty() ? QString() : "[" + name + "]");
}

void ScopeBox::setAllFilesCount(int count)
{
    allFilesCount = count;
    // 1 gives "[1 file]" and 3 gives "[3 files]"; for 0 the label is emptied instead.
    const QString text = tr("[%1 file%2]").arg(count).arg(count > 1 ? QStringLiteral("s") : QString());
    setLabelText(&allFilesText, count == 0 ? QString() : text);
}

void ScopeBox::setModelFileName(const QString &name)
{
    modelFileName = name;
    setLabelText(&modelFileText, name.isEmpty() ? QString() : "[" + name + "]");
}

void ScopeBox::setModelFilesOptionsVisible(bool visible)
{
    // Takes effect on the row's visibility at the next setScopes() or scope change; here only its
    // room is settled.
    modelOptionsShown = visible;
    reserveOptionRows();
}

// The option rows of the offered scopes keep their room while another scope is checked, so that
// the box, and the buttons of its dialog, stay where they are when the scope changes.
void ScopeBox::reserveOptionRows()
{
    const auto reserve = [](QWidget *row, bool keep) {
        // sizePolicy() returns a copy, so the change counts only once it is set back.
        QSizePolicy policy = row->sizePolicy();
        policy.setRetainSizeWhenHidden(keep);
        row->setSizePolicy(policy);
    };
    reserve(ui->wModelFiles, (offered & ModelFiles) && modelOptionsShown);
    reserve(ui->cbIncludeSubfolders, offered & FolderFiles);
    reserve(ui->wFolderFiles, offered & FolderFiles);
}

void ScopeBox::setModelFilesInFilesVisible(bool visible)
{
    // This also decides whether inFiles() can be true and whether the check box's state is loaded
    // and saved.
    ui->cbInFiles->setVisible(visible);
}

// Leaves a usable choice alone and sends no signal then. Otherwise it takes the first enabled,
// shown button of scopeOrder, or rbNone, and emits scopeChanged even when None stays None.
void ScopeBox::selectEnabledScope()
{
    // While the whole box is disabled the choice is kept for when it is enabled again.
    if (!isEnabled())
        return;
    QAbstractButton *checked = buttons->checkedButton();
    if (checked && checked != ui->rbNone && checked->isEnabledTo(this))
        return;
    QAbstractButton *chosen = ui->rbNone;
    for (Scope scope : scopeOrder) {
        QAbstractButton *button = buttons->button(scope);
        // setScopesEnabled() can enable a button that is not offered; the second test passes over
        // it because it is hidden.
        if (button->isEnabledTo(this) && !button->isHidden()) {
            chosen = button;
            break;
        }
    }
    chosen->setChecked(true);
    emit scopeChanged(currentScope());
}

void ScopeBox::loadSettings()
{
    // A lower limit cuts surplus rows at once, and historySettings() passes the same length on, so
    // this has to run before loadHistory().
    historyLength = SettingsTable::historyLimit();
    ui->comboFolder->setMaxCount(historyLength);
    ui->comboFileFilter->setMaxCount(historyLength);
}

// One list of widgets and keys serves both loading and saving, so the two cannot drift apart.
// Settings of scopes that are not offered, or of a hidden cbInFiles, are neither read nor
// overwritten. The filter field is left to the callers, because its fixed entries are not stored.
SettingBindings ScopeBox::historySettings(const QString &prefix) const
{
    const auto key = [&prefix](const char *name) { return prefix + QLatin1String(name); };
    SettingBindings bindings;
    if (offered & ModelFiles) {
        bindings << WidgetBinding::index(ui->comboIncludeLevels, key("scopeMaxLevel"));
        if (!ui->cbInFiles->isHidden())
            bindings << WidgetBinding::checked(ui->cbInFiles, key("scopeInFiles"));
    }
    if (offered & FolderFiles)
        bindings << WidgetBinding::history(ui->comboFolder, key("scopeFolder"), WidgetBinding::Paths,
                                           WidgetBinding::KeptTextIfAny, historyLength)
                 << WidgetBinding::checked(ui->cbIncludeSubfolders, key("scopeIncludeSubfolders"));
    return bindings;
}

void ScopeBox::loadHistory(const QString &prefix)
{
    DSettings settings;
    historySettings(prefix).load(settings);
    if (!(offered & FolderFiles))
        return;

    // The fixed filters come first, then the remembered ones.
    const QString models = SettingsTable::fileFilterModel(settings).join(' ');
    const QString results = SettingsTable::fileFilterResult(settings).join(' ');
    ui->comboFileFilter->clear();
    // The item data true marks an entry as fixed, for saveHistory() to leave out; remembered
    // entries carry no data.
    for (const QString &fixed : {tr("All Files (*)"), tr("Nastran Files (%1 %2)").arg(models, results),
                                 tr("Model Files (%1)").arg(models), tr("Result Files (%1)").arg(results)})
        ui->comboFileFilter->addItem(fixed, true);
    // The four fixed filters count towards maxCount: with a limit of 10, six remembered ones fit
    // and addItem() ignores the rest.
    for (const QString &entry : settings.value(prefix + "scopeFilters").toStringList())
        ui->comboFileFilter->addItem(entry);
    // Empty when none was saved; the field then stays on the first fixed filter.
    const QString currentFilter = settings.value(prefix + "scopeCurrentFilter").toString();
    if (!currentFilter.isEmpty())
        ui->comboFileFilter->setCurrentText(currentFilter);
}

void ScopeBox::loadHistory()
{
    loadHistory(defaultPrefix);
}

void ScopeBox::saveHistory(const QString &prefix)
{
    DSettings settings;
    historySettings(prefix).save(settings);
    if (!(offered & FolderFiles))
        return;

    QStringList filters;
    for (int i = 0; i < ui->comboFileFilter->count(); ++i) {
        // A remembered entry has an invalid QVariant as its data, which toBool() reads as false.
        if (!ui->comboFileFilter->itemData(i).toBool())
            filters << ui->comboFileFilter->itemText(i);
    }
    settings.setValue(prefix + "scopeFilters", filters);
    // Stored apart from the list, since the current text may be a fixed filter or one typed but
    // not yet added.
    settings.setValue(prefix + "scopeCurrentFilter", ui->comboFileFilter->currentText());
}

void ScopeBox::saveHistory()
{
    saveHistory(defaultPrefix);
}

// True when the lists were reordered. Folder and filter are remembered only while FolderFiles is
// the checked scope.
bool ScopeBox::appendHistory()
{
    if (currentScope() != FolderFiles)
        return false;
    QComboBox *folders = ui->comboFolder;
    QComboBox *filters = ui->comboFileFilter;
    // When just one of the two differs from its top row both are moved, which leaves the other
    // list in its order.
    if (folders->currentText() == folders->itemText(0) && filters->currentText() == filters->itemText(0))
        return false;
    moveToTop(folders);
    moveToTop(filters);
    return true;
}

void ScopeBox::loadSettings(const QString &prefix)
{
    loadSettings();
    loadHistory(prefix);
}

void ScopeBox::saveSettings(const QString &prefix)
{
    // Comes before saving, so that the folder and filter in use are among the entries written.
    appendHistory();
    saveHistory(prefix);
}

void ScopeBox::updateUi()
{
    const Scope scope = currentScope();
    ui->wModelFiles->setVisible(scope == ModelFiles && modelOptionsShown);
    ui->cbIncludeSubfolders->setVisible(scope == FolderFiles);
    ui->wFolderFiles->setVisible(scope == FolderFiles);
}

void ScopeBox::updateLabelEliding()
{
    // Each label is elided from its full text, not from what it shows, so that a widened label
    // gets its middle back.
    const QPair<QLabel *, const QString *> labels[] = {{ui->labelActiveFile, &activeFileText},
                                                       {ui->labelAllFiles, &allFilesText},
                                                       {ui->labelModelFile, &modelFileText}};
    for (const auto &label : labels)
        label.first->setText(
            label.first->fontMetrics().elidedText(*label.second, Qt::ElideMiddle, label.first->width()));
}

void ScopeBox::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    updateLabelEliding();
}

void ScopeBox::on_pbBrowseFolder_clicked()
{
    const QString chosen
        = QFileDialog::getExistingDirectory(this, window()->windowTitle(), folder(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, and the field keeps its folder. Setting the text
    // also updates folderDirectory through the field's change slot.
    if (!chosen.isEmpty())
        ui->comboFolder->setCurrentText(QDir::toNativeSeparators(chosen));
}

void ScopeBox::on_comboFolder_currentTextChanged(const QString &text)
{
    folderDirectory.setPath(text);
    // An empty text is not coloured, as QDir takes it for the working directory;
    // RunQuestions::folderExists() refuses it before a run.
    setWarned(ui->comboFolder, !QDir(text).exists());
}

void ScopeBox::on_comboFileFilter_currentTextChanged(const QString &text)
{
    folderDirectory.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    static const QRegularExpression parenthesised(QStringLiteral("\\((.+)\\)"));
    static const QRegularExpression separators(QStringLiteral("[ ,;]"));
    // "Text Files (*.txt *.log)" gives "*.txt" and "*.log"; a text without parentheses, such as
    // "*.txt;*.log", is split as a whole.
    const QRegularExpressionMatch match = parenthesised.match(text);
    const QStringList patterns = (match.hasMatch() ? match.captured(1) : text).split(separators);
    folderDirectory.setNameFilters(patterns);
    bool valid = true;
    for (const QString &pattern : patterns)
        valid = valid && QRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard).isValid();
    // Colours the field only: the patterns are already set on the directory, valid or not.
    setWarned(ui->comboFileFilter, !valid);
}

void ScopeBox::on_cbIncludeSubfolders_toggled(bool checked)
{
    // With subfolders on, linked folders are walked as well.
    flags = checked ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks : QDirIterator::NoIteratorFlags;
}

void ScopeBox::on_cbInFiles_stateChanged(int state)
{
    // A partially checked state sends no signal.
    if (state == Qt::Unchecked)
        emit modelFileInFilesChanged(false);
    else if (state == Qt::Checked)
        emit modelFileInFilesChanged(true);
}

void ScopeBox::moveToTop(QComboBox *combo)
{
    // Read before the row is removed, since removeItem() can change the current text.
    const QString text = combo->currentText();
    // Carries a fixed filter's mark over to its new row; without it saveHistory() would store the
    // filter as a remembered one.
    QVariant data;
    const int equal = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (equal >= 0) {
        data = combo->itemData(equal);
        combo->removeItem(equal);
    }
    combo->insertItem(0, text, data);
    // Drops entries from the bottom, the ones unused longest. A fixed filter lost this way returns
    // with the next loadHistory().
    while (combo->count() > combo->maxCount())
        combo->removeItem(combo->count() - 1);
    combo->setCurrentIndex(0);
}

void ScopeBox::setWarned(QComboBox *combo, bool warned) const
{
    // Starts from the saved palette, not the combo's current one, so that the red goes away once
    // the text is valid again.
    QPalette palette = normalPalette;
    if (warned)
        palette.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red));
    combo->setPalette(palette);
}

// fullText must point to one of the three members that updateLabelEliding() reads, and is filled
// before that call so that the label shows the new text.
void ScopeBox::setLabelText(QString *fullText, const QString &text)
{
    *fullText = text;
    updateLabelEliding();
}
