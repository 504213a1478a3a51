// ZEVK_Lcd_Output: N-dimensional port lists; options word 0x2001006.
#include "engine/ndim_block.h"

ZEVK_NDIM_BLOCK(ZEVK_Lcd_Output, 0x2001006u, 0x2001006u);
