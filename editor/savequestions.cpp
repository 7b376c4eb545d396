/*
 * Turns each question of a save into a warning box and its button into an answer. The answers to
 * all are kept in two sets for the life of the object, so one object has to serve a whole run.
 * ask() looks there first and opens a box only for a concern not yet settled.
 */
#include "editor/savequestions.h"

#include <QMessageBox>

SaveQuestions::SaveQuestions(QWidget *parent, Kind kind, const QString &title)
    : parent(parent), kind(kind), title(title)
{
}

SaveRequest::Ask SaveQuestions::asker()
{
    return [this](const SaveRequest::Question &question) { return ask(question); };
}

SaveRequest::Answer SaveQuestions::ask(const SaveRequest::Question &question)
{
    if (yesToAll.contains(question.concern))
        return SaveRequest::Yes;
    if (noToAll.contains(question.concern))
        return SaveRequest::No;
    QString text;
    if (question.concern == SaveRequest::OutsideChange) {
        text = tr("This file has been changed externally.\n%1\n\nSaving will overwrite those changes. Save anyway?")
                   .arg(question.path);
    } else if (question.source == question.path) {
        text = tr("This file holds bytes that are not valid %1 and will be replaced by the save. Save anyway?")
                   .arg(question.encoding);
    } else {
        // One arg() call fills in all three, so a "%2" inside a path stays as it is.
        text = tr("'%1' holds bytes that are not valid %2, which will be replaced in '%3'. Save anyway?")
                   .arg(question.source, question.encoding, question.path);
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (kind == ManyFiles)
        buttons |= QMessageBox::YesToAll | QMessageBox::NoToAll | QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Warning, title, text, buttons, parent);
    // Of the three texts, only the one for a file saved over itself names no path, so a run over
    // many files adds it here.
    if (kind == ManyFiles && question.concern == SaveRequest::ReplacedBytes && question.source == question.path)
        box.setInformativeText(question.path);
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::YesToAll:
        // Kept by concern: Yes to All for an outside change still leaves replaced bytes to be
        // asked about.
        yesToAll.insert(question.concern);
        return SaveRequest::Yes;
    case QMessageBox::Yes:
        return SaveRequest::Yes;
    case QMessageBox::NoToAll:
        noToAll.insert(question.concern);
        return SaveRequest::No;
    case QMessageBox::Cancel:
        return SaveRequest::Cancel;
    default:
        return SaveRequest::No;
    }
}
