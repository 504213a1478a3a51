// ZEVK_ADC_HighSpeed_SAR_tvREN: ports from the dialog's typed lists; no input is ever dynamically typed.
#include "blocks/families/generic.h"

ZEVK_GENERIC_BLOCK(ZEVK_ADC_HighSpeed_SAR_tvREN, FixedTypes, NoUpdate);
