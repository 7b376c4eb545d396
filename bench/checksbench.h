#ifndef CHECKSBENCH_H
#define CHECKSBENCH_H

// The checking tools' part of the tools benchmark; prints one line per measure.
void runChecksBench();

#endif // CHECKSBENCH_H
