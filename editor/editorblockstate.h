#ifndef EDITORBLOCKSTATE_H
#define EDITORBLOCKSTATE_H

#include <QTextCursor>

// The block (column) selection of an editor. The x edges are content x coordinates on column
// boundaries, the y edges those of the first and the last line's cursor rectangles. Only the
// editor's block functions assign it; ending a block resets it whole, keeping the request.
struct EditorBlockState
{
    // Block selection is the mouse's default (the Block Selection command is checked).
    bool blockModeRequested = false;
    bool blockMode = false;
    QTextCursor blockCursor;
    int blockStartX = 0;
    int blockStartY = 0;
    int blockEndX = 0;
    int blockEndY = 0;
};

#endif // EDITORBLOCKSTATE_H
