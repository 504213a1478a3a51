// What the command-line sizes query of ZEVK_IC(...,0.01,[3 5],7,3) cannot
// avoid: the zeroed record and model-info record, the parameter array and
// the port arrays the block registers (three inputs, two outputs) from the
// host's allocator, then the 40-entry vector filled from the record.
#include "glue/mex.h"
#include "glue/simstruct.h"

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    auto* S = static_cast<SimStruct*>(mxCalloc(1, sizeof(SimStruct)));
    S->mdlInfo = static_cast<ssModelInfo*>(mxCalloc(1, sizeof(ssModelInfo)));
    const int given = nrhs > 4 ? nrhs - 4 : 0;
    auto** params = static_cast<const mxArray**>(mxCalloc(static_cast<size_t>(given), sizeof(mxArray*)));
    for (int i = 0; i < given; ++i) params[i] = prhs[4 + i];
    S->params = params;
    S->inputs = static_cast<ssPortRecord*>(mxCalloc(3, sizeof(ssPortRecord)));
    S->outputs = static_cast<ssPortRecord*>(mxCalloc(2, sizeof(ssPortRecord)));
    mxArray* result = mxCreateDoubleMatrix(kNumSizes, 1, mxREAL);
    double* out = mxGetPr(result);
    for (int i = 0; i < kNumSizes; ++i) out[i] = S->sizes[i];
    plhs[0] = result;
}
