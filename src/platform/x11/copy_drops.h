#pragma once

// Drops from other programs are taken as copies. Over XDND the source proposes an action and
// learns the one taken; a file manager that is told "move" deletes its file once the drop is
// done, while Tovra may read the file later (at Save, or in the background). Qt lets a widget
// choose only among the actions the source offers, so a proposed move is turned into a copy
// before Qt reads it.
namespace CopyDrops {

// Installs the filter on the application (once; nothing without an X connection).
void install();

} // namespace CopyDrops
