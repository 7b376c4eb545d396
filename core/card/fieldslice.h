#ifndef FIELDSLICE_H
#define FIELDSLICE_H

// Where one field's text lies within the split card text.
struct FieldSlice
{
    int position = 0;
    int length = 0;
};

#endif // FIELDSLICE_H
