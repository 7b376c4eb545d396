#ifndef SHIPPEDLIBRARY_H
#define SHIPPEDLIBRARY_H

// Points the test binary's settings at the library shipped beside it ("NX Nastran 10") and
// rescans the library folder; the caller loads it.
void selectShippedLibrary();

#endif // SHIPPEDLIBRARY_H
