// ZEVK_BUS_SPI: ports from the dialog's typed lists; parameter 7 is counted, never read.
#include "blocks/families/generic.h"

ZEVK_GENERIC_BLOCK(ZEVK_BUS_SPI, FixedTypesReserved, NoUpdate);
