#ifndef CARDHELPER_H
#define CARDHELPER_H

#include <QMainWindow>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTextCursor>
#include <QVector>

#include "core/card/dcard.h"

class CardDocument;
class DFile;
class QLabel;
class QTextDocument;
class QTimer;
class QUrl;

namespace Ui {
class CardHelper;
}

// The content of the card helper dock: help for the bulk-data card under the cursor of the active
// editor, with a card selector, a back and forward history, zoom, and optional validation whose
// problem is shown in a status line under the page. Used as a plain child widget.
class CardHelper : public QMainWindow
{
    Q_OBJECT

public:
    explicit CardHelper(QWidget *parent = nullptr);
    ~CardHelper() override;

    // The field of a split card that a cursor at relativePosition (from the card's start) is in;
    // at the end of a block the cursor belongs to the field it ends, not to the next line's.
    static int fieldAt(const QVector<FieldSlice> &slices, int relativePosition, bool atBlockEnd);

    bool isAutoRefresh() const { return autoRefresh; }
    bool isAutoValidate() const { return autoValidate; }
    QString currentCardName() const { return currentName; }
    QVector<QString> backHistory() const { return backList; }
    QVector<QString> forwardHistory() const { return forwardList; }

public slots:
    void activeFileChanged(QSharedPointer<DFile> file);
    void fileIsNastranChanged(bool isModel);
    void cursorPositionChanged(QTextCursor cursor);
    void refreshCard();
    void nastranVersionChanged(QString);
    void on_actionRefresh_triggered(bool checked);
    void on_actionValidate_triggered(bool checked);
    void on_actionMoveBack_triggered();
    void on_actionMoveForward_triggered();
    void on_comboCardSelector_activated(QString name);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setModelFileActive(bool isModel);
    // Shows the page of a card name: a new card page, or the no-information page.
    void showCardPage(const QString &name);
    // Shows a page; the card page shown before it is deleted.
    void showPage(CardDocument *page);
    void updateHistoryActions();
    // The status line after a validation: hidden for a valid card, else the problem with its icon.
    void showValidation(bool valid, const CardProblem &problem);
    void openClickedLink(const QUrl &url);

    Ui::CardHelper *ui;
    QVector<QString> backList;
    QVector<QString> forwardList;
    QTextCursor lastCursor;
    bool autoRefresh = false;
    bool autoValidate = false;
    QString currentName;
    QTimer *refreshTimer = nullptr;
    CardDocument *noInformationPage = nullptr;
    CardDocument *badLibraryPage = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *messageLabel = nullptr;
    // Where bulk data begins in the document of the last cursor, at the revision it was found at.
    int bulkDataStart(QTextDocument *document);
    QPointer<QTextDocument> bulkDocument;
    int bulkRevision = -1;
    int bulkStart = 0;
};

#endif // CARDHELPER_H
