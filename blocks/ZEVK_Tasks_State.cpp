// ZEVK_Tasks_State: ports from the dialog's typed lists; no input is ever dynamically typed.
#include "blocks/families/generic.h"

ZEVK_GENERIC_BLOCK(ZEVK_Tasks_State, FixedTypes, NoUpdate);
