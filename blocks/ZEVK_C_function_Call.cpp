// ZEVK_C_function_Call: N-dimensional port lists; the pin options word, or
// the call-output one once the dialog lists an output port.
#include "blocks/families/ndim.h"

ZEVK_NDIM_BLOCK(ZEVK_C_function_Call, kPinOptions, kCallOutputOptions);
