#include "library/rich_text.h"
