#ifndef HELPCOLLECTIONFIXTURE_H
#define HELPCOLLECTIONFIXTURE_H

#include <QString>

// A small help collection built by the real qhelpgenerator as "CorvaleHelp.qhc" (with its .qch)
// in the test executable's folder, where the help window looks for it. Its contents:
//
//     First > Second > Third > Fourth      four levels
//     Middle > Beta                        Middle: a 2000-wide picture, a web and a local link
//     Last                                 no children
//
// The identifier "twice" names Beta and, in a second documentation set, Alpha (outside the
// contents); the index keyword "single" leads to Middle and "double" to Beta and Other (a page
// outside the contents).
class HelpCollectionFixture
{
public:
    // Builds the collection; an empty string, or qhelpgenerator's output on failure.
    static QString build();
    // Moves the collection out of the help window's sight, and back.
    static void hide();
    static void unhide();
    static QString collectionPath();
};

#endif // HELPCOLLECTIONFIXTURE_H
