#include "library/item_actions.h"
