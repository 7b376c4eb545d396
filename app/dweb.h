#ifndef DWEB_H
#define DWEB_H

#include <QObject>
#include <QString>

class DWebResponse;
class QWidget;

// The update client: one GET per call of fetch at the update address, with one retry at a second
// address when the first attempt fails without a redirect. Both base addresses end in "/" and come
// from the settings "update/address" and "update/retryAddress". The requests are made by HttpGet on
// this thread, so that a deadline or a size bound ends an attempt and closes its connection.
class DWeb : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *defaultAddress = "https://update.corvale.example/";
    static constexpr const char *defaultRetryAddress = "https://update2.corvale.example/";

    // The parent, when a widget, also parents the replies' message boxes.
    explicit DWeb(QObject *parent = nullptr);

    // Sends the GET of the path and query; the response reports it once and then deletes itself.
    DWebResponse *fetch(const QString &pathAndQuery);

    QWidget *const dialogParent;
    // Time-out of one attempt, in milliseconds.
    int timeout = 15000;
};

#endif // DWEB_H
