// ZEVK_ACC_QORx: ports from the dialog's typed lists; -1 and -7 inputs settle by propagation.
#include "blocks/families/generic.h"

ZEVK_GENERIC_BLOCK(ZEVK_ACC_QORx, SettlesUnsigned, WithUpdate);
