#pragma once

#include <QString>

class Item;

// The card grid paints its cards itself, so a screen reader would see one blank list. This
// gives every card its own entry: a button named by its title and kind whose press selects it.
namespace CardGridAccessibility {

// Registers the interface factory once; every CardGridView calls it.
void install();
// A card's accessible name: "Groceries, List".
QString cardName(const Item& item);

} // namespace CardGridAccessibility
