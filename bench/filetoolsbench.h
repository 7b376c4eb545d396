#ifndef FILETOOLSBENCH_H
#define FILETOOLSBENCH_H

// The file tools' part of the tools benchmark; prints one line per measure.
void runFileToolsBench();

#endif // FILETOOLSBENCH_H
