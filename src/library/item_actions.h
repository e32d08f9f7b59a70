#pragma once

#include <memory>

class Item;
class Library;
class Pasteboard;
class QMimeData;

// Hands one item to the rest of the desktop: clipboard, drag and open, by kind.
namespace ItemActions {

// Writes the item to the pasteboard; true when the pasteboard took it. Notes and lists: false.
bool copy(const Item& item, Library& library, Pasteboard& pasteboard);
bool copy(const Item& item, Library& library); // the desktop clipboard
// The payload for dragging the item out (QDrag), or null when it cannot be dragged.
std::unique_ptr<QMimeData> dragProvider(const Item& item, Library& library);
// Opens a file item's cached copy or a link in its default application; true on success.
bool open(const Item& item, Library& library);

} // namespace ItemActions
