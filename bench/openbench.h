#ifndef OPENBENCH_H
#define OPENBENCH_H

// The editor benchmark's lines on the 4M-card deck: opening it into the document area against a
// plain QPlainTextEdit::setPlainText of the same file, and a keystroke that flips a quote.
void runOpenBench();

#endif // OPENBENCH_H
