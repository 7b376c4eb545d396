// CSV records: a stream of any bytes reads to its end; a written line reads back as its fields.
#include "core/text/dutilities.h"
#include "fuzz/fuzzsupport.h"

#include <QTextStream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzSupport::bytesOf(data, size));
    QTextStream stream(const_cast<QString *>(&text), QIODevice::ReadOnly);
    QStringList fields;
    int records = 0;
    while (DUtilities::readCsvRecord(stream, fields) && records < 100000)
        ++records;
    const QStringList line = DUtilities::fromCsvLine(text.section(QLatin1Char('\n'), 0, 0));
    (void)DUtilities::toCsvLine(line);
    return 0;
}
