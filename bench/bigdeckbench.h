#ifndef BIGDECKBENCH_H
#define BIGDECKBENCH_H

// The tools on the 4M-card deck open in a shown document area, each with the longest pause of the
// event loop during its run; prints one line per measure.
void runBigDeckBench();

#endif // BIGDECKBENCH_H
