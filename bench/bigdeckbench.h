#ifndef BIGDECKBENCH_H
#define BIGDECKBENCH_H

// The tools on the 4M-card deck open in a shown document area, each with the longest pause of the
// event loop during its run; prints one line per measure.
void runBigDeckBench();
// The window's sequence on the 4M deck: open, Modify to large field, Undo, Redo, Undo, Redo, Undo
// and close, each step's longest pause, the resident size after each Undo and Redo and the close
// until all is freed against the close of the deck never edited.
void runWindowSequenceBench();

#endif // BIGDECKBENCH_H
