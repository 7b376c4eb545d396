/*
 * Drives the main window's update check against loopback servers and compares the status bar,
 * message boxes, update label, stored settings and recorded requests with what is expected. init()
 * gives each row cleared settings, servers that answer with the running version, and a new window.
 * A test then scripts the servers, queues an answer for each box it expects, starts the check and
 * waits in allReported() before looking at results. The answers have to be queued first, because
 * the boxes open while that wait runs the event loop. The data functions hold the cases, and the
 * test function of the same name runs them.
 */
#include "app/dweb.h"
#include "app/dwebresponse.h"
#include "app/mainwindow.h"
#include "core/settings/dsettings.h"
#include "tests/app/updateserver.h"
#include "tests/support/modalanswerer.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslSocket>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

// %1 takes the version from the reply. The link, the site name and the running version are spelled
// out, so this text fits only while the settings for them are unset.
const char newVersionBox[] = "New version available from <a href=\"https://corvale.example/download/\">"
                             "corvale.example</a><br>Current version: 1.2.1<br>Updated version: %1";

// What a message box showed beyond the answerer's record.
struct Shown
{
    // No row expects NoIcon or AutoText, so a handler that never ran cannot pass the comparisons
    // in replies().
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
};

} // namespace

// The update check against loopback servers; both addresses of the settings point at them.
class TestUpdate : public QObject
{
    Q_OBJECT

private:
    // Built by init() after the settings are written and destroyed by cleanup(), so no row sees
    // the state of an earlier window.
    std::unique_ptr<MainWindow> window;
    // Stands at the address asked first, while second stands at the retry address. Both live as
    // long as the test object, so init() has to reset their replies and their recorded requests.
    UpdateServer first;
    UpdateServer second;
    QTemporaryDir tlsFolder;

    // An unset key reads as an empty string, which the tests use to tell that no identifier has
    // been stored.
    static QString stored(const QString &key) { return DSettings().value(key).toString(); }

    // Some tests call this after init() has built the window, so they rely on the check reading
    // the addresses when it starts, not when the window is made.
    static void setAddresses(const QString &address, const QString &retryAddress)
    {
        DSettings settings;
        settings.setValue("update/address", address);
        settings.setValue("update/retryAddress", retryAddress);
    }

    // Waits until every check has reported.
    bool allReported(int timeoutMs = 10000) const
    {
        // A check counts as running while its DWebResponse exists below window->web. The object
        // must therefore exist when checkForUpdate() returns, or the wait would end at once. When
        // no check was started, this returns true without waiting.
        return QTest::qWaitFor([this] { return window->web->findChildren<DWebResponse *>().isEmpty(); }, timeoutMs);
    }

    QString statusMessage() const { return window->statusBar()->currentMessage(); }

    // Clicks a message box's button after noting its icon and text format.
    static void pressRecording(ModalAnswerer &answerer, QMessageBox::StandardButton button, Shown *shown)
    {
        // The handler runs later, while the box is open, so what shown points to must outlive the
        // wait. Icon and format are read before the click, because the click closes the box.
        answerer.answer("QMessageBox", [button, shown](QWidget *modal) {
            auto *box = static_cast<QMessageBox *>(modal);
            shown->icon = box->icon();
            shown->format = box->textFormat();
            box->button(button)->click();
        });
    }

    // The cvm payload of a recorded request.
    static QString payload(const UpdateServer::Request &request)
    {
        // Splitting "GET /update?cvm=... HTTP/1.1" at the blanks leaves the target at index 1. The
        // payload comes without padding, which fromBase64() accepts.
        const QUrlQuery query(QUrl(QString::fromLatin1(request.line.split(' ').value(1))));
        return QString::fromUtf8(
            QByteArray::fromBase64(query.queryItemValue("cvm").toLatin1(), QByteArray::Base64UrlEncoding));
    }

private slots:
    void initTestCase()
    {
        // The name comes back in the box titles, and name and version together in the payload as
        // "Corvale v1.2.1". The version is also the one replies are compared with, so changing it
        // here changes the outcome of most rows.
        QCoreApplication::setApplicationName("Corvale");
        QCoreApplication::setApplicationVersion("1.2.1");
        // A proxy in between would answer in place of the loopback servers, and refused or silent
        // connections would no longer look the way retry() expects.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

        QVERIFY(tlsFolder.isValid());
        QProcess openssl;
        // Makes a self-signed certificate for tls(); no authority vouches for it, which is what
        // brings up the prompt there. -nodes leaves the key without a passphrase, so it can be
        // loaded unattended.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-keyout", tlsFolder.filePath("key.pem"), "-out", tlsFolder.filePath("cert.pem")});
        // waitForFinished() also returns false when the program could not be started. A failure
        // here keeps all the tests from running, not just tls().
        QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
    }

    // Qt Test calls this before each test function and before each data row.
    void init()
    {
        // Has to come before setAddresses(), whose values it would otherwise wipe, and before the
        // window is built, so that the window starts from defaults.
        DSettings().clear();
        first.answer("1.2.1");
        second.answer("1.2.1");
        // The servers are shared by all rows, so without clearing, the request counts would
        // include those of earlier rows.
        first.requests.clear();
        second.requests.clear();
        setAddresses(first.address(), second.address());
        window = std::make_unique<MainWindow>();
    }

    // Runs after a failed row as well, so a window with a check still under way does not reach
    // into the next row.
    void cleanup() { window.reset(); }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<QString>("message");
        // Status bar text and box text are separate columns because they differ for a new version:
        // the bar has a short phrase, the box the full text with the link.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<bool>("newVersion");
        // The number of requests expected at the second server; the first one gets exactly one in
        // every row.
        QTest::addColumn<int>("retries");

        const int info = QMessageBox::Information;
        const int warning = QMessageBox::Warning;
        const QString upToDate = "Current version is up-to-date.";
        const QString available = "New version available";
        QTest::newRow("same") << QByteArray("1.2.1") << true << upToDate << info << upToDate << false << 0;
        QTest::newRow("older") << QByteArray("1.1.9") << true << upToDate << info << upToDate << false << 0;
        QTest::newRow("newer") << QByteArray("1.2.2") << true << available << info
                               << QString(newVersionBox).arg("1.2.2") << true << 0;
        QTest::newRow("zero appended") << QByteArray("1.2.1.0") << true << available << info
                                       << QString(newVersionBox).arg("1.2.1.0") << true << 0;
        // The box shows the version read from the reply, nothing else of it.
        QTest::newRow("version and word") << QByteArray("1.3 <b>beta</b>") << true << available << info
                                          << QString(newVersionBox).arg("1.3") << true << 0;
        QTest::newRow("long version field") << "1.3 " + QByteArray(200, 'x') << true << available << info
                                            << QString(newVersionBox).arg("1.3") << true << 0;
        // Leading zeros are dropped and everything after the numeric part is ignored, so
        // 02.0.1-rc1 is compared and shown as 2.0.1.
        QTest::newRow("version with letters and zeros") << QByteArray("02.0.1-rc1") << true << available << info
                                                        << QString(newVersionBox).arg("2.0.1") << true << 0;
        QTest::newRow("version field of lines") << QByteArray("1.3\n<i>second</i>\nthird") << true << available << info
                                                << QString(newVersionBox).arg("1.3") << true << 0;
        // The explicit length of 15 keeps the NUL and the word after it in the body; without it
        // the array would end at the NUL.
        QTest::newRow("blanks and NUL") << QByteArray("\r\n 1.2.2 \n\0tail", 15) << true << available << info
                                        << QString(newVersionBox).arg("1.2.2") << true << 0;
        const QString quota = "Error checking for update:\nquota exceeded";
        QTest::newRow("service error") << QByteArray("error: quota exceeded") << true << quota << warning << quota
                                       << false << 0;
        const QByteArray page = "<html><body><a href=\"http://portal.example/\">Log in</a></body></html>";
        // Unlike the service error above, this message has a blank between the colon and the line
        // break. The page is shorter than the 200 characters kept of a reply, so it appears whole.
        const QString invalidPage = "Error checking for update: \nInvalid response: " + QString(page);
        QTest::newRow("html page") << page << true << invalidPage << warning << invalidPage << false << 0;
        const QString invalidEmpty = "Error checking for update: \nInvalid response: ";
        // A reply that arrives complete but holds no version is reported straight away; only
        // failed attempts go on to the second server, hence 0 retries here.
        QTest::newRow("empty") << QByteArray() << true << invalidEmpty << warning << invalidEmpty << false << 0;
        // Of a long reply only its start is shown.
        const QString invalidLong = invalidEmpty + QString(200, 'x') + "...";
        // 60000 bytes are still within the size limit, so this row fails for its content and not
        // for its size. The box keeps the first 200 characters and adds three dots.
        QTest::newRow("long page") << QByteArray(60000, 'x') << true << invalidLong << warning << invalidLong << false
                                   << 0;
        // Too large on both attempts.
        const QString tooLarge = "Error checking for update:\nthe reply is too large.";
        // 5 + 71680 bytes. The body starts with a valid newer version, so size is the only reason
        // to turn it down.
        const QByteArray large = "1.2.2" + QByteArray(70 * 1024, ' ');
        QTest::newRow("large by length") << large << true << tooLarge << warning << tooLarge << false << 1;
        // Without a Content-Length the size is not known beforehand, so the limit has to be
        // noticed while the body is being read.
        QTest::newRow("large while read") << large << false << tooLarge << warning << tooLarge << false << 1;
        // The 5 taken off is the length of "1.2.2", which makes the body exactly maximumBodySize
        // long. That size must still be accepted.
        const QByteArray limit = "1.2.2" + QByteArray(DWebResponse::maximumBodySize - 5, ' ');
        QTest::newRow("at the limit") << limit << false << available << info << QString(newVersionBox).arg("1.2.2")
                                      << true << 0;
    }

    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, withLength);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(QString, boxText);
        QFETCH(bool, newVersion);
        QFETCH(int, retries);
        first.answer(body, 200, withLength);
        // The retry has to meet the same body. With the 1.2.1 set by init(), a reply that is too
        // large would end as up to date and its error would never show.
        second.answer(body, 200, withLength);

        ModalAnswerer answerer;
        Shown shown;
        pressRecording(answerer, QMessageBox::Ok, &shown);
        window->checkForUpdate();
        // Compared before the event loop runs again, so the text must be set within
        // checkForUpdate() itself.
        QCOMPARE(statusMessage(), QString("Checking for updates..."));
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);

        QCOMPARE(statusMessage(), message);
        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.title, QString("Corvale"));
        QCOMPARE(box.text, boxText);
        QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(int(shown.icon), icon);
        // Only the new-version box is rich text; the reply never is.
        QCOMPARE(shown.format, newVersion ? Qt::RichText : Qt::PlainText);
        QCOMPARE(first.requests.size(), 1);
        QCOMPARE(second.requests.size(), retries);

        const QLabel *label = window->updateLabel;
        // Only a newer version fills the label. In the other rows it stays as empty as in a new
        // window.
        if (newVersion) {
            QCOMPARE(label->text(), QString("<a href=\"https://corvale.example/download/\">Update Available...</a> "));
            QCOMPARE(label->textFormat(), Qt::RichText);
            QCOMPARE(label->textInteractionFlags(), Qt::TextBrowserInteraction);
            QVERIFY(label->openExternalLinks());
            QCOMPARE(label->foregroundRole(), QPalette::Link);
        } else {
            QVERIFY(label->text().isEmpty());
        }
    }

    // The links come from the settings, escaped.
    void linksFromSettings()
    {
        DSettings settings;
        // Unescaped, the quotes would end the href attribute early, and the angle brackets of the
        // site name would be taken for a tag in the rich text.
        settings.setValue("update/downloadPage", "https://mirror.example/get?a=1&b=\"2\"");
        settings.setValue("update/siteName", "Mirror <EU>");
        first.answer("2.0");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        window->checkForUpdate();
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);
        const QString link = "<a href=\"https://mirror.example/get?a=1&amp;b=&quot;2&quot;\">";
        QCOMPARE(answerer.boxes().at(0).text,
                 "New version available from " + link
                     + "Mirror &lt;EU&gt;</a><br>Current version: 1.2.1<br>"
                       "Updated version: 2.0");
        // Box and label share the same escaped link and differ only in the text around it.
        QCOMPARE(window->updateLabel->text(), link + "Update Available...</a> ");
    }

    void request()
    {
        // With a fixed key and identifier, payload and signature come out the same on every run,
        // so the whole request line can be compared literally.
        const QString key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
        DSettings().setValue("update/key", key);
        DSettings().setValue("update/installationId", "0f8fad5b-d9cb-469f-a165-70867728950e");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        window->checkForUpdate();
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);

        QCOMPARE(first.requests.size(), 1);
        const UpdateServer::Request &request = first.requests.at(0);
        // Payload "Corvale v1.2.1:~:" and the identifier; signature by openssl dgst -sha256 -hmac,
        // both Base64url without padding.
        QCOMPARE(request.line,
                 QByteArray("GET /update?cvm=Q29ydmFsZSB2MS4yLjE6fjowZjhmYWQ1Yi1kOWNiLTQ2OWYtYTE2NS03M"
                            "Dg2NzcyODk1MGU&cvs=1Dg8XT6WtWaC4joSQ7saH00PVdQS0nNAshHoPyCzVic HTTP/1.1"));
        // Only the headers Qt sends by itself, and the key nowhere.
        QStringList names;
        for (const auto &header : request.headers) {
            // Header names are case-insensitive and their order does not matter, so they are
            // lowered here and sorted before the comparison. A header added to the request makes
            // that comparison fail.
            names << QString::fromLatin1(header.first).toLower();
            QVERIFY(!header.second.contains(key.toLatin1()));
        }
        names.sort();
        QCOMPARE(names, QStringList({"accept-encoding", "accept-language", "connection", "host", "user-agent"}));
    }

    // The identifier is made at the first check and kept.
    void installationId()
    {
        // Building the window alone must not create an identifier.
        QVERIFY(stored("update/installationId").isEmpty());
        ModalAnswerer answerer;
        // One answer for each of the two checks, since both end in a box.
        answerer.press(QMessageBox::Ok);
        answerer.press(QMessageBox::Ok);
        window->checkForUpdate();
        QVERIFY(allReported());
        const QString id = stored("update/installationId");
        // 32 hexadecimal digits and 4 hyphens make 36 characters, so the identifier is stored
        // without braces.
        QCOMPARE(id.size(), 36);
        // fromString() gives a null identifier for text it cannot parse, so this checks the form
        // as well as the length.
        QVERIFY(!QUuid::fromString(id).isNull());
        window->checkForUpdate();
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(first.requests.size(), 2);
        QCOMPARE(payload(first.requests.at(0)), "Corvale v1.2.1:~:" + id);
        QCOMPARE(payload(first.requests.at(1)), "Corvale v1.2.1:~:" + id);
        QCOMPARE(stored("update/installationId"), id);
    }

    void retry_data()
    {
        // A script is one of the words retry() knows; any other text, such as "1.2.2", is sent as
        // the body of a normal reply.
        QTest::addColumn<QString>("firstScript");
        QTest::addColumn<QString>("secondScript");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("secondRequests");

        const QString available = "New version available";
        const QString refused = "Error checking for update:\nConnection refused";
        // The error text of Qt with the address, and the blank before it, taken out.
        const QString notFound = "Error checking for update:\nError transferring - server replied: Not Found";
        QTest::newRow("first refused") << "refused"
                                       << "1.2.2" << available << 1;
        QTest::newRow("first closes") << "close"
                                      << "1.2.2" << available << 1;
        QTest::newRow("first times out") << "quiet"
                                         << "1.2.2" << available << 1;
        // Once a redirect has been followed, a failure is final: the newer version waiting at the
        // second server is not asked for.
        QTest::newRow("redirect then refused") << "redirect"
                                               << "1.2.2" << refused << 0;
        QTest::newRow("both time out") << "quiet"
                                       << "quiet"
                                       << "Error checking for update:\nconnection timed-out." << 1;
        // A 404 counts as a failed attempt, so it is retried, unlike an unreadable reply with
        // status 200.
        QTest::newRow("both not found") << "404"
                                        << "404" << notFound << 1;
        // Both attempts go to the closed address, so the second server records nothing even though
        // a retry took place.
        QTest::newRow("both refused") << "refused"
                                      << "refused" << refused << 0;
        // Hostile first servers: each attempt ends at its deadline or size bound, and the retry goes out.
        QTest::newRow("endless headers") << "endless headers"
                                         << "1.2.2" << available << 1;
        QTest::newRow("dripping headers") << "drip"
                                          << "1.2.2" << available << 1;
        QTest::newRow("endless body") << "endless body"
                                      << "1.2.2" << available << 1;
        QTest::newRow("both endless headers") << "endless headers"
                                              << "endless headers"
                                              << "Error checking for update:\nthe reply is too large." << 1;
        // Slowly arriving headers end in the time-out message, while the endless ones above end in
        // the size message.
        QTest::newRow("both drip headers") << "drip"
                                           << "drip"
                                           << "Error checking for update:\nconnection timed-out." << 1;
    }

    void retry()
    {
        QFETCH(QString, firstScript);
        QFETCH(QString, secondScript);
        QFETCH(QString, message);
        QFETCH(int, secondRequests);
        const QString closed = UpdateServer::closedAddress();
        // Sets up one server and returns the address to store for it, so that setAddresses() can
        // take both results directly.
        const auto script = [&closed](UpdateServer &server, const QString &what) {
            if (what == "close")
                server.closeAtOnce();
            else if (what == "quiet")
                server.stayQuiet();
            else if (what == "redirect")
                server.redirectTo(QUrl(closed + "moved"));
            else if (what == "404")
                server.answer("missing", 404);
            else if (what == "endless headers")
                server.sendEndlessHeaders();
            else if (what == "drip")
                server.dripHeaders();
            else if (what == "endless body")
                server.sendEndlessBody();
            else
                server.answer(what.toLatin1());
            // For "refused" the last branch has given the server that word as its reply, but
            // nobody asks for it, because the closed address goes into the settings.
            return what == "refused" ? closed : server.address();
        };
        setAddresses(script(first, firstScript), script(second, secondScript));
        // Two attempts that run into this limit take about 600 ms, well within the 10 seconds of
        // allReported(). The window is new for each row, so the value does not carry over.
        window->web->timeout = 300;

        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        window->checkForUpdate();
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);

        const QString shown = statusMessage();
        QCOMPARE(shown, message);
        // Errors read the same in the status bar and in the box; the box for a new version has a
        // longer text of its own.
        if (shown.startsWith("Error"))
            QCOMPARE(answerer.boxes().at(0).text, shown);
        // Neither the address nor the query reaches the user.
        QVERIFY2(!shown.contains("127.0.0.1") && !shown.contains("cvm="), qPrintable(shown));
        QCOMPARE(second.requests.size(), secondRequests);
        // Nothing goes on reading after the check: the client closed every connection.
        QVERIFY(QTest::qWaitFor([this] { return first.openConnections() + second.openConnections() == 0; }, 5000));
    }

    void rawReplies_data()
    {
        QTest::addColumn<QByteArray>("firstReply");
        // Whether the server closes the connection after the raw bytes. With false, the client has
        // to recognise the end of the reply by itself.
        QTest::addColumn<bool>("close");
        QTest::addColumn<QByteArray>("secondReply"); // empty: the running version, answered normally
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("secondRequests");

        const QString available = "New version available";
        const QString upToDate = "Current version is up-to-date.";
        QTest::newRow("100 Continue before the reply")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n1.2.2") << true
            << QByteArray() << available << 0;
        // Answered at once, not at the deadline.
        QTest::newRow("204, connection kept open")
            << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << QByteArray()
            << "Error checking for update: \nInvalid response: " << 0;
        // Bare line feeds are accepted as line ends, both between headers and before the body.
        QTest::newRow("LF-only lines") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 5\n\n1.2.2") << true
                                       << QByteArray() << available << 0;
        // A length that is not a number is ignored, and the body then runs until the connection
        // closes, so this row needs close to be true.
        QTest::newRow("length not a number") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: five\r\n\r\n1.2.2")
                                             << true << QByteArray() << available << 0;
        // The first attempt fails: its body is not the version.
        QTest::newRow("redirect to an empty address")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: 5\r\n\r\n9.9.9") << true << QByteArray()
            << upToDate << 1;
        // Only the chunk text is repeated, giving 25 * 700 = 17500 bytes, far below the size
        // limit. The refusal must therefore come from the announced size. That size is the largest
        // signed 64-bit number, so adding anything to it in that type would overflow.
        const QByteArray hugeChunk = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            + QByteArray("7fffffffffffffff\r\n1.2.2\r\n").repeated(700);
        QTest::newRow("chunk of the largest size")
            << hugeChunk << true << hugeChunk << "Error checking for update:\nthe reply is too large." << 1;
    }

    // Replies that Qt's client reads in its own way are read the same way.
    void rawReplies()
    {
        QFETCH(QByteArray, firstReply);
        QFETCH(bool, close);
        QFETCH(QByteArray, secondReply);
        QFETCH(QString, message);
        QFETCH(int, secondRequests);
        first.answerRaw(firstReply, close);
        // With no second reply given, the server keeps the 1.2.1 set by init(). "Up-to-date" in
        // the redirect row thus shows that the retry answered; taking the 9.9.9 of the first reply
        // would have announced a new version.
        if (!secondReply.isEmpty())
            second.answerRaw(secondReply);
        // Far beyond the wait for the report: a reply that waits for the deadline fails the wait.
        window->web->timeout = 600000;

        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        window->checkForUpdate();
        QVERIFY(allReported(60000));
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(statusMessage(), message);
        QCOMPARE(second.requests.size(), secondRequests);
    }

    // The Host header of an IPv6 address carries its brackets.
    void ipv6Host()
    {
        UpdateServer six(nullptr, QHostAddress::LocalHostIPv6);
        // A machine without IPv6 skips the test instead of failing it.
        if (!six.isListening())
            QSKIP("no IPv6 loopback on this machine");
        six.answer("1.2.2");
        setAddresses(six.address(), second.address());
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        window->checkForUpdate();
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(six.requests.size(), 1);
        QByteArray host;
        for (const auto &header : six.requests.at(0).headers)
            if (header.first.toLower() == "host")
                host = header.second;
        // Without the brackets, the colons of the address could not be told from the one before
        // the port.
        QCOMPARE(host, "[::1]:" + QByteArray::number(six.serverPort()));
        QCOMPARE(statusMessage(), QString("New version available"));
    }

    void tls_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("thinkMs");
        QTest::addColumn<QString>("message");

        // Abort fails the first attempt, and the retry gets 1.2.1 from the second server, so the
        // check ends as up to date.
        QTest::newRow("abort") << false << false << 0 << "Current version is up-to-date.";
        QTest::newRow("ignore") << true << false << 0 << "New version available";
        // Silent leaves out the box with the result, but the certificate prompt still appears.
        QTest::newRow("ignore, silent") << true << true << 0 << "New version available";
        // The time-out of 300 ms waits while the prompt is open.
        QTest::newRow("ignore after a while") << true << false << 700 << "New version available";
    }

    void tls()
    {
        QFETCH(bool, ignore);
        QFETCH(bool, silent);
        QFETCH(int, thinkMs);
        QFETCH(QString, message);
        if (!QSslSocket::supportsSsl())
            QFAIL("Qt Network has no TLS backend");
        UpdateServer secure;
        QVERIFY(secure.useTls(tlsFolder.filePath("cert.pem"), tlsFolder.filePath("key.pem")));
        secure.answer("1.2.2");
        setAddresses(secure.address(), second.address());
        window->web->timeout = 300;

        ModalAnswerer answerer;
        // qWait() keeps the event loop going inside the open prompt, so a time-out that was not
        // held back would fire here.
        answerer.answer("QMessageBox", [ignore, thinkMs](QWidget *modal) {
            QTest::qWait(thinkMs);
            static_cast<QMessageBox *>(modal)->button(ignore ? QMessageBox::Ignore : QMessageBox::Abort)->click();
        });
        // The result box comes second and only when the check is not silent.
        if (!silent)
            answerer.press(QMessageBox::Ok);
        window->checkForUpdate(silent);
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);

        const ModalAnswerer::Box prompt = answerer.boxes().at(0);
        QCOMPARE(prompt.title, QString("Corvale"));
        const QString intro
            = "Your connection is not private.\nPlease review the SSL errors below before continuing...\n";
        // Some text must follow the intro and a line break, but its wording is not compared, since
        // the error texts come from the TLS backend.
        QVERIFY2(prompt.text.startsWith(intro + "\n") && prompt.text.size() > intro.size() + 1,
                 qPrintable(prompt.text));
        QCOMPARE(prompt.standardButtons, QMessageBox::Ignore | QMessageBox::Abort);
        // Pressing Enter without reading must not accept the certificate.
        QCOMPARE(prompt.defaultButton, QString("Abort"));
        QCOMPARE(answerer.boxes().size(), silent ? 1 : 2);
        QCOMPARE(statusMessage(), message);
        // After Abort no request reaches the server behind the certificate, so the identifier in
        // the query is not sent to it.
        QCOMPARE(secure.requests.size(), ignore ? 1 : 0);
        QCOMPARE(second.requests.size(), ignore ? 0 : 1);
    }

    void startup_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void startup()
    {
        QFETCH(bool, enabled);
        DSettings().setValue("rezave/checkUpdate", enabled);
        first.answer("1.2.2");
        // Removes whatever the new window may have shown, because the row with the check switched
        // off expects an empty status bar.
        window->statusBar()->clearMessage();
        ModalAnswerer answerer; // a box would be unexpected
        window->startupCheckForUpdate();
        QVERIFY(allReported());
        // With the check off there is no response to wait for and allReported() returns at once.
        // The pause gives a request sent by mistake time to arrive.
        if (!enabled)
            QTest::qWait(200);
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(first.requests.size(), enabled ? 1 : 0);
        // A startup check reports a new version through the status bar and the label only, without
        // a box.
        QCOMPARE(statusMessage(), enabled ? QString("New version available") : QString());
        QCOMPARE(window->updateLabel->text().isEmpty(), !enabled);
        QCOMPARE(stored("update/installationId").isEmpty(), !enabled);
    }

    void helpBox_data()
    {
        // initial is the stored setting when the box opens, and toggle tells whether the check box
        // is clicked before the button.
        QTest::addColumn<bool>("initial");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<int>("button");

        // Cancel stops the check but still stores the state of the check box.
        QTest::newRow("cancel, switched on") << false << true << int(QMessageBox::Cancel);
        QTest::newRow("cancel, kept on") << true << false << int(QMessageBox::Cancel);
        QTest::newRow("ok, switched off") << true << true << int(QMessageBox::Ok);
        QTest::newRow("ok, kept off") << false << false << int(QMessageBox::Ok);
    }

    void helpBox()
    {
        QFETCH(bool, initial);
        QFETCH(bool, toggle);
        QFETCH(int, button);
        DSettings().setValue("rezave/checkUpdate", initial);
        const bool ok = button == QMessageBox::Ok;

        ModalAnswerer answerer;
        bool shownChecked = false;
        // Captures by reference, which holds because the box is answered before this function
        // returns. The state is read before the click that may change it.
        answerer.answer("QMessageBox", [&](QWidget *modal) {
            auto *box = static_cast<QMessageBox *>(modal);
            shownChecked = box->checkBox()->isChecked();
            if (toggle)
                box->checkBox()->click();
            box->button(QMessageBox::StandardButton(button))->click();
        });
        // Only Ok starts a check, and its result brings a second box.
        if (ok)
            answerer.press(QMessageBox::Ok);
        window->ui->actionHelpCheckUpdate->trigger();
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);

        const ModalAnswerer::Box box = answerer.boxes().at(0);
        QCOMPARE(box.title, QString("Corvale - Check for Update"));
        QCOMPARE(box.text, QString("The application will now go online to check for an updated version."));
        QCOMPARE(box.standardButtons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(shownChecked, initial);
        // As truth values, != flips the setting when toggled: on and toggled gives off, off and
        // toggled gives on, and without a click it stays as it was.
        QCOMPARE(DSettings().value("rezave/checkUpdate").toBool(), initial != toggle);
        QCOMPARE(first.requests.size(), ok ? 1 : 0);
        QCOMPARE(stored("update/installationId").isEmpty(), !ok);
    }

    // Checks are not serialised: each sends and reports on its own.
    void twoChecks()
    {
        first.answer("1.2.2");
        ModalAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        answerer.press(QMessageBox::Ok);
        window->checkForUpdate();
        // Starts before the event loop has run again, so the first check is still waiting for its
        // reply.
        window->checkForUpdate();
        QVERIFY(allReported());
        QVERIFY_ANSWERED(answerer);
        QCOMPARE(first.requests.size(), 2);
        QCOMPARE(answerer.boxes().size(), 2);
        // The second box must carry the full text too, so neither check takes the result away from
        // the other.
        QCOMPARE(answerer.boxes().at(1).text, QString(newVersionBox).arg("1.2.2"));
    }
};

// QTEST_MAIN creates the QApplication that the window and boxes need. The moc file is included
// below because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
