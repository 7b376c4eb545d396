<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Zoom editor document by specified percentage</source>
        <translation>Zoom editor document by specified percentage</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Confi&amp;gure</source>
        <translation>Confi&amp;gure</translation>
    </message>
    <message>
        <source>&amp;Model Files</source>
        <translation>&amp;Model Files</translation>
    </message>
    <message>
        <source>All &amp;Files</source>
        <translation>All &amp;Files</translation>
    </message>
    <message>
        <source>&amp;Recent Files</source>
        <translation>&amp;Recent Files</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>Create a new file</source>
        <translation>Create a new file</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Open an existing file</source>
        <translation>Open an existing file</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Save the current file</source>
        <translation>Save the current file</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>Save the current file to a new filename</source>
        <translation>Save the current file to a new filename</translation>
    </message>
    <message>
        <source>Re&amp;vert</source>
        <translation>Re&amp;vert</translation>
    </message>
    <message>
        <source>Revert to last saved copy of the current file</source>
        <translation>Revert to last saved copy of the current file</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Close the current file</source>
        <translation>Close the current file</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>Previews and Prints the current file</source>
        <translation>Previews and Prints the current file</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>Close the application</source>
        <translation>Close the application</translation>
    </message>
    <message>
        <source>Read &amp;Only</source>
        <translation>Read &amp;Only</translation>
    </message>
    <message>
        <source>Toggles editing features for the active file</source>
        <translation>Toggles editing features for the active file</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>&amp;Model File</source>
        <translation>&amp;Model File</translation>
    </message>
    <message>
        <source>Toggles assigning active file as a Nastran model file</source>
        <translation>Toggles assigning active file as a Nastran model file</translation>
    </message>
    <message>
        <source>&amp;Result File</source>
        <translation>&amp;Result File</translation>
    </message>
    <message>
        <source>Toggles assigning active file as a Nastran result file</source>
        <translation>Toggles assigning active file as a Nastran result file</translation>
    </message>
    <message>
        <source>&amp;Encoding...</source>
        <translation>&amp;Encoding...</translation>
    </message>
    <message>
        <source>Changes text codec for the active file</source>
        <translation>Changes text codec for the active file</translation>
    </message>
    <message>
        <source>&amp;Line Endings...</source>
        <translation>&amp;Line Endings...</translation>
    </message>
    <message>
        <source>Changes line endings for the active file</source>
        <translation>Changes line endings for the active file</translation>
    </message>
    <message>
        <source>&amp;Open Model...</source>
        <translation>&amp;Open Model...</translation>
    </message>
    <message>
        <source>Open an existing file and all included files</source>
        <translation>Open an existing file and all included files</translation>
    </message>
    <message>
        <source>&amp;Save Model</source>
        <translation>&amp;Save Model</translation>
    </message>
    <message>
        <source>Save the current file and all included files</source>
        <translation>Save the current file and all included files</translation>
    </message>
    <message>
        <source>Re&amp;vert Model</source>
        <translation>Re&amp;vert Model</translation>
    </message>
    <message>
        <source>Revert to last saved copy of the current file and all included files</source>
        <translation>Revert to last saved copy of the current file and all included files</translation>
    </message>
    <message>
        <source>&amp;Close Model</source>
        <translation>&amp;Close Model</translation>
    </message>
    <message>
        <source>Close the current file and all include files</source>
        <translation>Close the current file and all include files</translation>
    </message>
    <message>
        <source>&amp;Save All</source>
        <translation>&amp;Save All</translation>
    </message>
    <message>
        <source>Save all open files</source>
        <translation>Save all open files</translation>
    </message>
    <message>
        <source>Re&amp;vert All</source>
        <translation>Re&amp;vert All</translation>
    </message>
    <message>
        <source>Revert to last saved copy of all files</source>
        <translation>Revert to last saved copy of all files</translation>
    </message>
    <message>
        <source>&amp;Close All</source>
        <translation>&amp;Close All</translation>
    </message>
    <message>
        <source>Close all open files</source>
        <translation>Close all open files</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>Undo the last action</source>
        <translation>Undo the last action</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>Redo the last action</source>
        <translation>Redo the last action</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>Cut selected text to the clipboard</source>
        <translation>Cut selected text to the clipboard</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>Copy selected text to the clipboard</source>
        <translation>Copy selected text to the clipboard</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>Paste text from the clipboard</source>
        <translation>Paste text from the clipboard</translation>
    </message>
    <message>
        <source>Cut ta&amp;gged</source>
        <translation>Cut ta&amp;gged</translation>
    </message>
    <message>
        <source>Cut taged lines to clipboard</source>
        <translation>Cut taged lines to clipboard</translation>
    </message>
    <message>
        <source>Copy tagge&amp;d</source>
        <translation>Copy tagge&amp;d</translation>
    </message>
    <message>
        <source>Copy tagged lines to clipboard</source>
        <translation>Copy tagged lines to clipboard</translation>
    </message>
    <message>
        <source>&amp;Block Mode</source>
        <translation>&amp;Block Mode</translation>
    </message>
    <message>
        <source>Toggle to select columns of text (use ALT key to temporarily toggle)</source>
        <translation>Toggle to select columns of text (use ALT key to temporarily toggle)</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Co&amp;mment</source>
        <translation>Co&amp;mment</translation>
    </message>
    <message>
        <source>Comment selected lines</source>
        <translation>Comment selected lines</translation>
    </message>
    <message>
        <source>Ctrl+4</source>
        <translation>Ctrl+4</translation>
    </message>
    <message>
        <source>U&amp;ncomment</source>
        <translation>U&amp;ncomment</translation>
    </message>
    <message>
        <source>Uncomment selected lines</source>
        <translation>Uncomment selected lines</translation>
    </message>
    <message>
        <source>Ctrl+Shift+4</source>
        <translation>Ctrl+Shift+4</translation>
    </message>
    <message>
        <source>&amp;Paste cards</source>
        <translation>&amp;Paste cards</translation>
    </message>
    <message>
        <source>Paste contents of clipboard and automatically convert to Nastran cards in the specified format</source>
        <translation>Paste contents of clipboard and automatically convert to Nastran cards in the specified format</translation>
    </message>
    <message>
        <source>&amp;Find and Replace...</source>
        <translation>&amp;Find and Replace...</translation>
    </message>
    <message>
        <source>Show the search dialog</source>
        <translation>Show the search dialog</translation>
    </message>
    <message>
        <source>&amp;Quick Find</source>
        <translation>&amp;Quick Find</translation>
    </message>
    <message>
        <source>Ctrl+Shift+F</source>
        <translation>Ctrl+Shift+F</translation>
    </message>
    <message>
        <source>Quick Find &amp;Next</source>
        <translation>Quick Find &amp;Next</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>Quick Find &amp;Previous</source>
        <translation>Quick Find &amp;Previous</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>&amp;Tag lines</source>
        <translation>&amp;Tag lines</translation>
    </message>
    <message>
        <source>Add tags to the selected lines</source>
        <translation>Add tags to the selected lines</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>&amp;Untag lines</source>
        <translation>&amp;Untag lines</translation>
    </message>
    <message>
        <source>Remove tags from the selected lines</source>
        <translation>Remove tags from the selected lines</translation>
    </message>
    <message>
        <source>Ctrl+Shift+T</source>
        <translation>Ctrl+Shift+T</translation>
    </message>
    <message>
        <source>To&amp;ggle line tags</source>
        <translation>To&amp;ggle line tags</translation>
    </message>
    <message>
        <source>Toggle tags for the selected lines</source>
        <translation>Toggle tags for the selected lines</translation>
    </message>
    <message>
        <source>Ctrl+Alt+T</source>
        <translation>Ctrl+Alt+T</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Zoom &amp;In</translation>
    </message>
    <message>
        <source>Increase document zoom</source>
        <translation>Increase document zoom</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Zoom &amp;Out</translation>
    </message>
    <message>
        <source>Decrease document zoom</source>
        <translation>Decrease document zoom</translation>
    </message>
    <message>
        <source>Word &amp;Wrap</source>
        <translation>Word &amp;Wrap</translation>
    </message>
    <message>
        <source>Toggle word wrapping of long lines to fit within the viewer boundaries</source>
        <translation>Toggle word wrapping of long lines to fit within the viewer boundaries</translation>
    </message>
    <message>
        <source>&amp;Formatting Marks</source>
        <translation>&amp;Formatting Marks</translation>
    </message>
    <message>
        <source>Toggle display of formatting marks (tabs, spaces, paragraphs)</source>
        <translation>Toggle display of formatting marks (tabs, spaces, paragraphs)</translation>
    </message>
    <message>
        <source>&amp;Line Numbers</source>
        <translation>&amp;Line Numbers</translation>
    </message>
    <message>
        <source>Toggle display of line numbers</source>
        <translation>Toggle display of line numbers</translation>
    </message>
    <message>
        <source>Active Line &amp;Shading</source>
        <translation>Active Line &amp;Shading</translation>
    </message>
    <message>
        <source>Toggle shading of line under active cursor</source>
        <translation>Toggle shading of line under active cursor</translation>
    </message>
    <message>
        <source>&amp;Gridlines</source>
        <translation>&amp;Gridlines</translation>
    </message>
    <message>
        <source>Toggle display of gridlines to indicate field boundaries</source>
        <translation>Toggle display of gridlines to indicate field boundaries</translation>
    </message>
    <message>
        <source>Syntax &amp;Highlighting</source>
        <translation>Syntax &amp;Highlighting</translation>
    </message>
    <message>
        <source>Toggle syntax highlighting (for Nastran model files)</source>
        <translation>Toggle syntax highlighting (for Nastran model files)</translation>
    </message>
    <message>
        <source>&amp;Next Tab</source>
        <translation>&amp;Next Tab</translation>
    </message>
    <message>
        <source>View next tab</source>
        <translation>View next tab</translation>
    </message>
    <message>
        <source>Ctrl+Tab</source>
        <translation>Ctrl+Tab</translation>
    </message>
    <message>
        <source>&amp;Previous Tab</source>
        <translation>&amp;Previous Tab</translation>
    </message>
    <message>
        <source>View previous tab</source>
        <translation>View previous tab</translation>
    </message>
    <message>
        <source>Ctrl+Shift+Tab</source>
        <translation>Ctrl+Shift+Tab</translation>
    </message>
    <message>
        <source>&amp;Modify Files...</source>
        <translation>&amp;Modify Files...</translation>
    </message>
    <message>
        <source>Perform various modifications to selected files</source>
        <translation>Perform various modifications to selected files</translation>
    </message>
    <message>
        <source>&amp;Consolidate Files...</source>
        <translation>&amp;Consolidate Files...</translation>
    </message>
    <message>
        <source>Consolidates multiple files into a single file</source>
        <translation>Consolidates multiple files into a single file</translation>
    </message>
    <message>
        <source>&amp;Process (run) Files...</source>
        <translation>&amp;Process (run) Files...</translation>
    </message>
    <message>
        <source>Submit files to nastran executable</source>
        <translation>Submit files to nastran executable</translation>
    </message>
    <message>
        <source>Check &amp;Syntax...</source>
        <translation>Check &amp;Syntax...</translation>
    </message>
    <message>
        <source>Check card syntax for errors</source>
        <translation>Check card syntax for errors</translation>
    </message>
    <message>
        <source>Cross-&amp;reference Model...</source>
        <translation>Cross-&amp;reference Model...</translation>
    </message>
    <message>
        <source>Cross-reference cards to check for duplicate/missing IDs</source>
        <translation>Cross-reference cards to check for duplicate/missing IDs</translation>
    </message>
    <message>
        <source>Parse &amp;Data from Files...</source>
        <translation>Parse &amp;Data from Files...</translation>
    </message>
    <message>
        <source>Extract data from files to CSV or database.</source>
        <translation>Extract data from files to CSV or database.</translation>
    </message>
    <message>
        <source>Files from &amp;Template...</source>
        <translation>Files from &amp;Template...</translation>
    </message>
    <message>
        <source>Create multiple files from a template file</source>
        <translation>Create multiple files from a template file</translation>
    </message>
    <message>
        <source>Debug Model Files...</source>
        <translation>Debug Model Files...</translation>
    </message>
    <message>
        <source>Check INCLUDE paths, card syntax, and cross-referencing for specified model files.</source>
        <translation>Check INCLUDE paths, card syntax, and cross-referencing for specified model files.</translation>
    </message>
    <message>
        <source>&amp;Batch Search...</source>
        <translation>&amp;Batch Search...</translation>
    </message>
    <message>
        <source>Search multiple Find/Replace expressions in the specified scope.</source>
        <translation>Search multiple Find/Replace expressions in the specified scope.</translation>
    </message>
    <message>
        <source>Ctrl+Alt+F</source>
        <translation>Ctrl+Alt+F</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>Modify application settings</source>
        <translation>Modify application settings</translation>
    </message>
    <message>
        <source>&amp;Help Topics...</source>
        <translation>&amp;Help Topics...</translation>
    </message>
    <message>
        <source>Click to show the help window</source>
        <translation>Click to show the help window</translation>
    </message>
    <message>
        <source>&amp;Technical Support...</source>
        <translation>&amp;Technical Support...</translation>
    </message>
    <message>
        <source>&amp;Check for Update...</source>
        <translation>&amp;Check for Update...</translation>
    </message>
    <message>
        <source>Check online for updated version of Corvale</source>
        <translation>Check online for updated version of Corvale</translation>
    </message>
    <message>
        <source>&amp;About Corvale...</source>
        <translation>&amp;About Corvale...</translation>
    </message>
    <message>
        <source>Shows information about this version of Corvale</source>
        <translation>Shows information about this version of Corvale</translation>
    </message>
    <message>
        <source>&amp;Clear Recent Files</source>
        <translation>&amp;Clear Recent Files</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Deletes selected text</source>
        <translation>Deletes selected text</translation>
    </message>
    <message>
        <source>Go to file</source>
        <translation>Go to file</translation>
    </message>
    <message>
        <source>Open the INCLUDE file in a new window</source>
        <translation>Open the INCLUDE file in a new window</translation>
    </message>
    <message>
        <source>&amp;Insert Mode</source>
        <translation>&amp;Insert Mode</translation>
    </message>
    <message>
        <source>Match &amp;case</source>
        <translation>Match &amp;case</translation>
    </message>
    <message>
        <source>Match whole words</source>
        <translation>Match whole words</translation>
    </message>
    <message>
        <source>Ignore comments</source>
        <translation>Ignore comments</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Regular expression</translation>
    </message>
    <message>
        <source>Highlight all</source>
        <translation>Highlight all</translation>
    </message>
    <message>
        <source>Quick Find Options</source>
        <translation>Quick Find Options</translation>
    </message>
    <message>
        <source>&amp;Paste now</source>
        <translation>&amp;Paste now</translation>
    </message>
    <message>
        <source>Ctrl+Shift+V</source>
        <translation>Ctrl+Shift+V</translation>
    </message>
    <message>
        <source>Fi&amp;xed</source>
        <translation>Fi&amp;xed</translation>
    </message>
    <message>
        <source>Fixed card format</source>
        <translation>Fixed card format</translation>
    </message>
    <message>
        <source>&amp;Free</source>
        <translation>&amp;Free</translation>
    </message>
    <message>
        <source>Free card format</source>
        <translation>Free card format</translation>
    </message>
    <message>
        <source>&amp;Small</source>
        <translation>&amp;Small</translation>
    </message>
    <message>
        <source>Small card format</source>
        <translation>Small card format</translation>
    </message>
    <message>
        <source>&amp;Large</source>
        <translation>&amp;Large</translation>
    </message>
    <message>
        <source>Large card format</source>
        <translation>Large card format</translation>
    </message>
    <message>
        <source>Max &amp;precision</source>
        <translation>Max &amp;precision</translation>
    </message>
    <message>
        <source>Use max precision for positive real numbers</source>
        <translation>Use max precision for positive real numbers</translation>
    </message>
    <message>
        <source>&amp;Strict inputs</source>
        <translation>&amp;Strict inputs</translation>
    </message>
    <message>
        <source>Input for real numbers must contain a decimal point</source>
        <translation>Input for real numbers must contain a decimal point</translation>
    </message>
    <message>
        <source>&amp;Toolbars</source>
        <translation>&amp;Toolbars</translation>
    </message>
    <message>
        <source>Quick Find...</source>
        <translation>Quick Find...</translation>
    </message>
    <message>
        <source>Active file text encoding - double-click to change</source>
        <translation>Active file text encoding - double-click to change</translation>
    </message>
    <message>
        <source>Active file line endings - double-click to change</source>
        <translation>Active file line endings - double-click to change</translation>
    </message>
    <message>
        <source>Cursor line number</source>
        <translation>Cursor line number</translation>
    </message>
    <message>
        <source>Cursor column number</source>
        <translation>Cursor column number</translation>
    </message>
    <message>
        <source>Active file read-only mode - double-click or press '%1' to toggle</source>
        <translation>Active file read-only mode - double-click or press '%1' to toggle</translation>
    </message>
    <message>
        <source>Block select/edit mode - double-click or press '%1' to toggle</source>
        <translation>Block select/edit mode - double-click or press '%1' to toggle</translation>
    </message>
    <message>
        <source>Insert mode - double-click to toggle</source>
        <translation>Insert mode - double-click to toggle</translation>
    </message>
    <message>
        <source>Caps lock</source>
        <translation>Caps lock</translation>
    </message>
</context>
<context>
    <name>SingleApplication</name>
    <message>
        <source>*** SYSTEM FATAL MESSAGE&lt;br&gt;uh-oh, not that dreaded message. Looks like you broke me.&lt;br&gt;You can report the circumstances of this error in the &lt;a href='%4'&gt;forum&lt;/a&gt;.&lt;br&gt;&lt;br&gt;Error 'out-of-memory' sending event '%1' to object '%2 (%3)'</source>
        <translation>*** SYSTEM FATAL MESSAGE&lt;br&gt;uh-oh, not that dreaded message. Looks like you broke me.&lt;br&gt;You can report the circumstances of this error in the &lt;a href='%4'&gt;forum&lt;/a&gt;.&lt;br&gt;&lt;br&gt;Error 'out-of-memory' sending event '%1' to object '%2 (%3)'</translation>
    </message>
    <message>
        <source>*** SYSTEM FATAL MESSAGE&lt;br&gt;uh-oh, not that dreaded message. Looks like you broke me.&lt;br&gt;You can report the circumstances of this error in the &lt;a href='%4'&gt;forum&lt;/a&gt;.&lt;br&gt;&lt;br&gt;Error &lt;unknown&gt; sending event '%1' to object '%2 (%3)'</source>
        <translation>*** SYSTEM FATAL MESSAGE&lt;br&gt;uh-oh, not that dreaded message. Looks like you broke me.&lt;br&gt;You can report the circumstances of this error in the &lt;a href='%4'&gt;forum&lt;/a&gt;.&lt;br&gt;&lt;br&gt;Error &lt;unknown&gt; sending event '%1' to object '%2 (%3)'</translation>
    </message>
</context>
</TS>
