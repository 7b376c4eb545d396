#ifndef PARSEBENCH_H
#define PARSEBENCH_H

// The parse tool's part of the tools benchmark: the default parsers over a large result file
// against a plain global match of their row patterns; prints one line per measure.
void runParseBench();
// Only the database output against its prepared INSERT loop.
void runParseDatabaseBench();

#endif // PARSEBENCH_H
