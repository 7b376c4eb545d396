// cvlpack: packs a card-library JSON text into a ".cvl" file, or prints a ".cvl" file as JSON.
//   cvlpack INPUT.json OUTPUT.cvl
//   cvlpack --unpack FILE.cvl

#include "core/card/cvlfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// The returned 1 is the exit code, so that main can end with return fail(...). The message goes to
// stderr, which leaves stdout to the JSON of --unpack.
int fail(const QString &message)
{
    std::fprintf(stderr, "cvlpack: %s\n", qPrintable(message));
    return 1;
}

bool readFile(const QString &path, QByteArray *data, QString *error)
{
    QFile file(path);
    // On failure only the error is set; the data stays as the caller passed it.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + ": " + file.errorString();
        return false;
    }
    *data = file.readAll();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QByteArray input;
    QString error;

    if (arguments.size() == 2 && arguments.first() == QLatin1String("--unpack")) {
        if (!readFile(arguments.at(1), &input, &error))
            return fail(error);
        const QByteArray json = CvlFile::unpack(input, &error);
        // An empty result is taken as failure, since no valid JSON text is empty.
        if (json.isEmpty())
            return fail(arguments.at(1) + ": " + error);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        if (document.isNull())
            return fail(arguments.at(1) + ": " + parseError.errorString());
        const QByteArray text = document.toJson(QJsonDocument::Indented);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }

    // A first argument with a leading -- is not taken for a file name: a mistyped --unpak FILE.cvl
    // ends in the usage line, not in an attempt to read a file called --unpak.
    if (arguments.size() != 2 || arguments.first().startsWith(QLatin1String("--")))
        return fail("usage: cvlpack INPUT.json OUTPUT.cvl | cvlpack --unpack FILE.cvl");
    if (!readFile(arguments.at(0), &input, &error))
        return fail(error);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(input, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1: offset %2: %3")
                        .arg(arguments.at(0))
                        .arg(parseError.offset)
                        .arg(parseError.errorString()));
    // A text such as [1, 2] is valid JSON and gets past the parser, but a library has to be an
    // object at its top.
    if (!document.isObject())
        return fail(arguments.at(0) + ": the top level is not an object");

    QSaveFile output(arguments.at(1));
    if (!output.open(QIODevice::WriteOnly))
        return fail(arguments.at(1) + ": " + output.errorString());
    // The result of write needs no check here: QSaveFile remembers a failed write, and commit then
    // returns false and leaves a file already at that path as it was.
    output.write(CvlFile::pack(document.toJson(QJsonDocument::Compact)));
    if (!output.commit())
        return fail(arguments.at(1) + ": " + output.errorString());
    return 0;
}
