#ifndef ADDRESSSPACE_H
#define ADDRESSSPACE_H

#include <QtGlobal>

// The address space the process holds (VmSize), in bytes; -1 when it cannot be read.
qint64 addressSpaceInUse();
// Limits the address space to that many bytes (RLIMIT_AS); false when the limit cannot be set.
bool limitAddressSpace(qint64 bytes);

#endif // ADDRESSSPACE_H
