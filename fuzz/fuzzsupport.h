#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared set-up of the fuzz targets: a core application object, the settings file beside the
// executable and, for the card targets, the shipped card library.
namespace FuzzSupport {
void startApplication();
void loadShippedLibrary();
QByteArray bytesOf(const uint8_t *data, size_t size);
// Stops the run with the input kept when a property fails.
void require(bool condition, const char *what);
} // namespace FuzzSupport

#endif // FUZZSUPPORT_H
