// ZEVK_Lcd_Output: N-dimensional port lists; the pin options word.
#include "blocks/families/ndim.h"

ZEVK_NDIM_BLOCK(ZEVK_Lcd_Output, kPinOptions, kPinOptions);
