/*
 * Sets up the process a fuzz target runs in: one core application, settings that name the library
 * folder and the Nastran version, and the card library, whose failure to load ends the run.
 */
#include "fuzz/fuzzsupport.h"

#include "core/card/cardlibrary.h"
#include "core/settings/dsettings.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

void startApplication()
{
    // Static, since QCoreApplication keeps references to argc and argv for its whole life; a later
    // call finds them made.
    static int argc = 1;
    static char name[] = "corvale-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    Q_UNUSED(application)
}

void loadShippedLibrary()
{
    startApplication();
    {
        DSettings settings;
        settings.setValue(QStringLiteral("rezave/libraryPath"), QStringLiteral("./libraries"));
        settings.setValue(QStringLiteral("rezave/nastranVersion"), QStringLiteral("NX Nastran 10"));
    }
    CardLibrary::rescanFolder();
    if (!CardLibrary::load()) {
        std::fprintf(stderr, "fuzz: the shipped card library did not load\n");
        std::exit(1);
    }
}

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    // Copies the bytes, so the result may outlive data.
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz: property failed: %s\n", what);
        std::abort();
    }
}

} // namespace FuzzSupport
