/*
 * Turns a host array into a ParamView and reads its elements as doubles. viewArray asks the host
 * once for everything the view needs: a numeric scalar is read whole, and any other array gets its
 * class, count and data pointer. at and intAt then read from that stored state without asking the
 * host again. declareParams is the separate opening check of a sizes method.
 */
#include "glue/params.h"

#include "glue/ssops.h"

namespace {

// Treats data as an array of T and widens element k; T must match the view's class.
template <typename T>
double load(const void* data, size_t k) {
    return static_cast<double>(static_cast<const T*>(data)[k]);
}

}  // namespace

double ParamView::at(size_t k, double missing) const {
    // Checked before the scalar case, so a scalar view answers only k = 0: with count 1, k = 1
    // gives missing.
    if (k >= count) return missing;
    if (isScalar) return scalar;
    if (!data) return missing;
    switch (classId) {
        case mxDOUBLE_CLASS: return load<double>(data, k);
        case mxSINGLE_CLASS: return load<float>(data, k);
        case mxLOGICAL_CLASS: return load<unsigned char>(data, k);
        case mxCHAR_CLASS: return wideChars ? load<unsigned short>(data, k) : load<unsigned char>(data, k);
        case mxINT8_CLASS: return load<signed char>(data, k);
        case mxUINT8_CLASS: return load<unsigned char>(data, k);
        case mxINT16_CLASS: return load<short>(data, k);
        case mxUINT16_CLASS: return load<unsigned short>(data, k);
        case mxINT32_CLASS: return load<int32_t>(data, k);
        case mxUINT32_CLASS: return load<uint32_t>(data, k);
        case mxINT64_CLASS: return load<int64_t>(data, k);
        case mxUINT64_CLASS: return load<uint64_t>(data, k);
        default: return missing;
    }
}

int32_t ParamView::intAt(size_t k, int32_t missing) const {
    // Checked here too, so an out-of-range k gives this missing value rather than at's default 0.0
    // truncated to 0.
    if (k >= count) return missing;
    return truncToInt32(at(k));
}

ParamView viewArray(const mxArray* a) {
    ParamView v;
    if (!a || mxIsSparse(a)) return v;
    // Most parameters are numeric scalars; the host's scalar read converts
    // every numeric class as the element loads below do.
    const bool numeric = mxIsNumeric(a);
    if (numeric && mxGetNumberOfElements(a) == 1) {
        v.count = 1;
        v.isScalar = true;
        v.scalar = mxGetScalar(a);
        return v;
    }
    // Asking for the class costs GNU Octave a comparison of class names; most
    // parameters are double, which it answers at once.
    const mxClassID id = mxIsDouble(a) ? mxDOUBLE_CLASS : mxGetClassID(a);
    // Cell, struct, function and unknown classes return with count 0, so at always gives missing
    // for them.
    switch (id) {
        case mxDOUBLE_CLASS:
        case mxSINGLE_CLASS:
        case mxLOGICAL_CLASS:
        case mxCHAR_CLASS:
        case mxINT8_CLASS:
        case mxUINT8_CLASS:
        case mxINT16_CLASS:
        case mxUINT16_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS:
        case mxINT64_CLASS:
        case mxUINT64_CLASS: break;
        default: return v;
    }
    v.classId = id;
    v.count = mxGetNumberOfElements(a);
    if (v.count == 0) return v;
    // Double arrays are read through mxGetPr; the other classes through mxGetData.
    v.data = id == mxDOUBLE_CLASS ? static_cast<const void*>(mxGetPr(a)) : mxGetData(a);
    if (id == mxCHAR_CLASS) v.wideChars = mxGetElementSize(a) != 1;
    return v;
}

ParamView viewParam(SimStruct* S, int index) { return viewArray(ssGetSFcnParam(S, index)); }

bool declareParams(SimStruct* S, int32_t count) {
    ssSetNumSFcnParams(S, count);
    // On a different count no parameter is marked not tunable, and the caller stops.
    if (ssGetSFcnParamsCount(S) != count) return false;
    for (int32_t i = 0; i < count; ++i) ssSetSFcnParamNotTunable(S, i);
    return true;
}
