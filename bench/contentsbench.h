#ifndef CONTENTSBENCH_H
#define CONTENTSBENCH_H

class QTemporaryDir;

// The contents outline of a generated F06 and of the small-field deck, each with its default
// profile, against a plain scan of the profile's expressions; files are written into the folder.
void benchContents(const QTemporaryDir &folder, int lineCount);

#endif // CONTENTSBENCH_H
