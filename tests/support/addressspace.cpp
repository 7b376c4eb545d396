/*
 * Reads the process's address space from procfs and caps it with a resource limit.
 */
#include "tests/support/addressspace.h"

#include <QFile>

#include <sys/resource.h>

qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives the value in kB: "VmSize: 2048 kB" becomes 2048 << 10 = 2097152 bytes.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() << 10;
    }
    return -1;
}

bool limitAddressSpace(qint64 bytes)
{
    const rlimit limit {rlim_t(bytes), RLIM_INFINITY};
    return bytes > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}
