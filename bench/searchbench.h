#ifndef SEARCHBENCH_H
#define SEARCHBENCH_H

// The search runs' part of the tools benchmark: Find All over a model's files in memory and on
// disk, and batch search's ten rows over the same files; prints one line per measure.
void runSearchRunsBench();

#endif // SEARCHBENCH_H
