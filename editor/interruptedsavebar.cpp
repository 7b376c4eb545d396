/*
 * Words the state of a kept copy in a label and turns three buttons into signals that carry the
 * copy's path. showCopy() stores the copy and fills the label; the buttons read the stored path
 * when clicked, so one bar can serve one copy after another. The wording is in describe(), which
 * is static and gets the file's size and time as arguments, so it needs neither a bar nor a file
 * on disk.
 */
#include "editor/interruptedsavebar.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

QString sizeText(qint64 bytes)
{
    return InterruptedSaveBar::tr("%1 bytes").arg(QLocale().toString(bytes));
}

// The pattern fixes the order of the parts and the 24-hour clock, whatever the locale.
QString timeText(const QDateTime &time)
{
    return QLocale().toString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

InterruptedSaveBar::InterruptedSaveBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("interruptedSaveBar"));
    setFrameShape(QFrame::StyledPanel);
    // Without this the background role below would not be painted. Both roles come from the
    // tooltip colours, so the text keeps its contrast with the ground.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);

    message = new QLabel(this);
    message->setObjectName(QStringLiteral("labelInterruptedSave"));
    message->setWordWrap(true);
    // The label's default would guess the format and could render text that looks like markup.
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    openButton = new QPushButton(tr("&Open Copy"), this);
    openButton->setObjectName(QStringLiteral("buttonOpenCopy"));
    openButton->setToolTip(tr("Opens the copy in a window of its own, beside this file; the copy stays."));
    restoreButton = new QPushButton(tr("&Restore Copy"), this);
    restoreButton->setObjectName(QStringLiteral("buttonRestoreCopy"));
    restoreButton->setToolTip(tr("Puts the copy's contents back into the file, shows them here and removes the copy."));
    deleteButton = new QPushButton(tr("&Delete Copy"), this);
    deleteButton->setObjectName(QStringLiteral("buttonDeleteCopy"));
    deleteButton->setToolTip(tr("Removes the copy; the file keeps its current contents."));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(message, 1);
    layout->addWidget(openButton);
    layout->addWidget(restoreButton);
    layout->addWidget(deleteButton);

    // The lambdas hold the bar, not a path: each click sends the path of the copy shown at that
    // moment.
    connect(openButton, &QPushButton::clicked, this, [this] { emit openRequested(shown.path); });
    connect(restoreButton, &QPushButton::clicked, this, [this] { emit restoreRequested(shown.path); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { emit deleteRequested(shown.path); });
}

// The file's size and time are read at this call, so a later change on disk shows only after
// another call. With moreCopies at 0 no sentence about further copies is added; 1 and higher
// numbers have wordings of their own.
void InterruptedSaveBar::showCopy(const PreviousContents::Copy &copy, const QString &filePath, int moreCopies)
{
    shown = copy;
    const QFileInfo file(filePath);
    QString text = describe(copy, file.size(), file.lastModified());
    if (moreCopies == 1)
        text += QLatin1Char(' ') + tr("One more copy is kept: it is offered once this one is restored or deleted.");
    else if (moreCopies > 1)
        text += QLatin1Char(' ')
            + tr("%1 more copies are kept: they are offered once this one is restored or deleted.").arg(moreCopies);
    message->setText(text);
    // The sentences do not name the copy's path, so the tooltip does.
    message->setToolTip(QDir::toNativeSeparators(copy.path));
    QFrame::show();
}

QString InterruptedSaveBar::text() const
{
    return message->text();
}

QString InterruptedSaveBar::describe(const PreviousContents::Copy &copy, qint64 fileSize, const QDateTime &fileModified)
{
    QString text = tr("An interrupted save left a copy of this file's previous contents (%1, made %2).")
                       .arg(sizeText(copy.size), timeText(copy.made));
    const QString now = tr("now %1, modified %2").arg(sizeText(fileSize), timeText(fileModified));
    // Each relation adds one sentence to the first. Unchanged leaves out the file's present size
    // and time; the other cases give them, to be compared with the copy's.
    switch (copy.relation) {
    case PreviousContents::Unchanged:
        text += QLatin1Char(' ') + tr("The file has not changed since: it holds what the copy holds.");
        break;
    case PreviousContents::Changed:
        text += QLatin1Char(' ') + tr("The file changed after the copy was made (%1) and may be incomplete.").arg(now);
        break;
    case PreviousContents::SavedSince:
        text += QLatin1Char(' ') + tr("The file was saved whole after the copy was made (%1).").arg(now);
        break;
    case PreviousContents::EarlierFile:
        text += QLatin1Char(' ')
            + tr("The copy no longer matches the file: it was made from an earlier file at this path (%1).").arg(now);
        break;
    case PreviousContents::OtherFile:
        text += QLatin1Char(' ')
            + tr("The copy no longer matches the file: it was made from another file (%1).").arg(now);
        break;
    }
    return text;
}
