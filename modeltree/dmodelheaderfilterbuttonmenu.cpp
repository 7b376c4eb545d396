/*
 * Builds a column's filter menu, a pattern field above a checkable value list and a button row,
 * and turns the user's choice into one signal. onItemChanged keeps the value rows and the
 * select-all row in step, whether a click or setCheckStates changes them. Apply sends the pattern
 * if there is one, else the list in the form that setCheckStates reads back: a single empty string
 * for everything, an empty list for nothing, otherwise the checked texts.
 */
#include "modeltree/dmodelheaderfilterbuttonmenu.h"

#include "modeltree/dmodelheaderfilterbuttonmenulist.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Rows 0 and 1 are the select-all item and the separator, which the constructor adds first; the
// loops over the values start after them.
constexpr int firstValueRow = 2;
// Without a tristate flag a click toggles between checked and unchecked; the partial state comes
// only from the count in onItemChanged.
constexpr Qt::ItemFlags valueFlags = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;

// A widget in a menu that the menu never triggers or highlights: a disabled action, the widget enabled.
QWidgetAction *inertAction(QWidget *widget, QMenu *menu)
{
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(widget);
    menu->addAction(action);
    // A QWidgetAction passes its enabled state on to its widget, so the widget must be enabled
    // after the action is disabled.
    action->setEnabled(false);
    widget->setEnabled(true);
    return action;
}

} // namespace

DModelHeaderFilterButtonMenu::DModelHeaderFilterButtonMenu(const QStringList &values, QWidget *parent)
    : QMenu(parent), edit(new QLineEdit), list(new DModelHeaderFilterButtonMenuList)
{
    edit->setObjectName(QStringLiteral("lineEditFilter"));
    edit->setClearButtonEnabled(true);
    edit->setPlaceholderText(values.isEmpty() ? tr("[filter pattern or ID list]") : tr("[filter pattern]"));
    inertAction(edit, this);
    addSeparator()->setEnabled(false);

    list->setObjectName(QStringLiteral("listWidgetValues"));
    selectAll = new QListWidgetItem(tr("(Select All)"), list);
    selectAll->setFlags(valueFlags);
    selectAll->setCheckState(Qt::Checked);
    auto *separator = new QListWidgetItem(list);
    separator->setFlags(Qt::NoItemFlags);
    separator->setSizeHint(QSize(4, 4));
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    list->setItemWidget(separator, line);
    for (const QString &value : values) {
        auto *item = new QListWidgetItem(value, list);
        item->setFlags(valueFlags);
        item->setCheckState(Qt::Checked);
    }
    if (!values.isEmpty()) {
        listAction = new QWidgetAction(this);
        listAction->setDefaultWidget(list);
        addAction(listAction);
        connect(listAction, &QAction::triggered, this, [this] { applyButton->click(); });
    } else {
        // No action takes over the list here, so the menu becomes its parent; though hidden, its
        // select-all state still decides what apply sends for an empty pattern.
        list->setParent(this);
        list->hide();
    }
    addSeparator()->setEnabled(false);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    QToolButton *resetButton = addButton(tr("Reset"), "toolButtonReset");
    layout->addWidget(resetButton);
    layout->addSpacerItem(new QSpacerItem(32, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QToolButton *cancelButton = addButton(tr("Cancel"), "toolButtonCancel");
    layout->addWidget(cancelButton);
    applyButton = addButton(tr("Apply"), "toolButtonApply");
    layout->addWidget(applyButton);
    inertAction(row, this);

    // apply ignores the list when there is a pattern, so the list is disabled as long as the field
    // holds text.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (listAction)
            listAction->setEnabled(text.isEmpty());
    });
    connect(edit, &QLineEdit::returnPressed, applyButton, &QToolButton::click);
    // The state at the press lets onItemClicked tell whether the delegate has toggled the item
    // since.
    connect(list, &QListWidget::itemPressed, this, [this](QListWidgetItem *item) {
        pressed = item;
        pressedState = item->checkState();
    });
    connect(list, &QListWidget::itemClicked, this, &DModelHeaderFilterButtonMenu::onItemClicked);
    // Connected after the rows are filled, so their initial check states do not run onItemChanged.
    connect(list, &QListWidget::itemChanged, this, &DModelHeaderFilterButtonMenu::onItemChanged);
    connect(resetButton, &QToolButton::clicked, this, &DModelHeaderFilterButtonMenu::reset);
    connect(cancelButton, &QToolButton::clicked, this, &QMenu::hide);
    connect(applyButton, &QToolButton::clicked, this, &DModelHeaderFilterButtonMenu::apply);
}

QToolButton *DModelHeaderFilterButtonMenu::addButton(const QString &text, const char *name)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setObjectName(QLatin1String(name));
    return button;
}

void DModelHeaderFilterButtonMenu::onItemClicked(QListWidgetItem *item)
{
    // A click on the check box was toggled by the item delegate already; one on the text toggles here.
    if (item == pressed && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == pressedState)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    pressed = nullptr;
}

void DModelHeaderFilterButtonMenu::onItemChanged(QListWidgetItem *item)
{
    // The setCheckState calls below raise itemChanged again; without the flag a half-finished pass
    // would be counted and written back to select-all.
    if (!updating) {
        updating = true;
        if (item == selectAll) {
            const Qt::CheckState state = selectAll->checkState();
            for (int row = firstValueRow; row < list->count(); ++row)
                list->item(row)->setCheckState(state);
        } else {
            // With three values of which two are checked, select-all becomes partial; it is
            // checked or unchecked only when all value rows agree.
            int checked = 0;
            const int values = list->count() - firstValueRow;
            for (int row = firstValueRow; row < list->count(); ++row)
                checked += list->item(row)->checkState() == Qt::Checked;
            if (values > 0 && checked == values)
                selectAll->setCheckState(Qt::Checked);
            else if (values > 0 && checked == 0)
                selectAll->setCheckState(Qt::Unchecked);
            else
                selectAll->setCheckState(Qt::PartiallyChecked);
        }
        updating = false;
    }
    // Makes the list the menu's current action, which Enter triggers and the constructor ties to a
    // click on Apply.
    if (listAction)
        setActiveAction(listAction);
}

void DModelHeaderFilterButtonMenu::setCheckStates(const QStringList &accepted)
{
    // Must come before first(), which needs a non-empty list. A change of select-all reaches the
    // value rows through onItemChanged; if it is unchecked already, so are they.
    if (accepted.isEmpty()) {
        selectAll->setCheckState(Qt::Unchecked);
        return;
    }
    if (accepted.first().isEmpty()) {
        selectAll->setCheckState(Qt::Checked);
        return;
    }
    // Each change recounts select-all: for values A, B and C with A and C accepted, B is unchecked
    // and select-all ends partial.
    for (int row = firstValueRow; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        item->setCheckState(accepted.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

// What the user types goes into the pattern at once, replacing the one shown.
void DModelHeaderFilterButtonMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    edit->setFocus(Qt::PopupFocusReason);
    edit->selectAll();
}

QStringList DModelHeaderFilterButtonMenu::checkedValues() const
{
    QStringList values;
    for (int row = firstValueRow; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked)
            values.append(list->item(row)->text());
    }
    return values;
}

void DModelHeaderFilterButtonMenu::apply()
{
    // The menu closes first; directly connected slots run inside the emit, so the wait cursor
    // lasts until they are done.
    hide();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!edit->text().isEmpty()) {
        emit filterPatternUpdated(edit->text());
    } else {
        switch (selectAll->checkState()) {
        case Qt::Checked:
            emit filterListUpdated(QStringList {QString()});
            break;
        case Qt::PartiallyChecked:
            emit filterListUpdated(checkedValues());
            break;
        case Qt::Unchecked:
            emit filterListUpdated(QStringList());
            break;
        }
    }
    QGuiApplication::restoreOverrideCursor();
}

// Sends the list that stands for everything, whatever the field and the check marks hold, and
// leaves both as they are.
void DModelHeaderFilterButtonMenu::reset()
{
    hide();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    emit filterListUpdated(QStringList {QString()});
    QGuiApplication::restoreOverrideCursor();
}
