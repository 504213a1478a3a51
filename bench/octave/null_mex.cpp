// The least a sizes query can do: hand back a 40-by-1 vector. The benchmark
// calls it as it calls the block, so both pay the interpreter's share alike.
#include "glue/mex.h"

extern "C" void mexFunction(int, mxArray* plhs[], int, const mxArray*[]) {
    plhs[0] = mxCreateDoubleMatrix(40, 1, mxREAL);
}
