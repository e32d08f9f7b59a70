#pragma once

// The page the popup shows: the list, the item form (text, link and file items), or the note and
// list editor.
enum class PopupMode { list, form, editor };
