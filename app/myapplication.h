#ifndef MYAPPLICATION_H
#define MYAPPLICATION_H

#include "app/singleapplication.h"

// The application object, a member of the single-instance group. Every event passes notify(): an
// exception that escapes an event handler shows a fatal message box and ends the event loops,
// with exit code 1 for an allocation failure and 2 for anything else.
class MyApplication : public SingleApplication
{
    Q_OBJECT

public:
    MyApplication(int &argc, char **argv, bool allowSecondary = false, int options = User, int timeout = 1000,
                  const QString &userData = QString());
    ~MyApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // The rich text of the fatal box; the class names are as the run-time type information gives them.
    static QString fatalMessage(bool outOfMemory, const QString &eventClass, const QString &objectName,
                                const QString &objectClass);

private:
    static void reportFatal(bool outOfMemory, QObject *receiver, QEvent *event);
};

#endif // MYAPPLICATION_H
