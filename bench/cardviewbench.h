#ifndef CARDVIEWBENCH_H
#define CARDVIEWBENCH_H

// The 4M-card deck opened in the document area and shown in the card view of the model tree dock,
// as a user opens it and clicks Card View: the load until the view is painted against the card
// index of the same text on one thread, the longest pause of the event loop meanwhile, and the
// resident size once the window is closed and the anchor released against the size before the open.
void benchCardView4m();

#endif // CARDVIEWBENCH_H
