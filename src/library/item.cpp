#include "library/item.h"
