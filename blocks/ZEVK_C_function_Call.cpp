// ZEVK_C_function_Call: N-dimensional port lists; options word 0x2001006,
// or 0x20 once the dialog lists an output port.
#include "engine/ndim_block.h"

ZEVK_NDIM_BLOCK(ZEVK_C_function_Call, 0x2001006u, 0x20u);
