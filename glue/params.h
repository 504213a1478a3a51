// Reading dialog parameters by value, whatever numeric class the caller
// passed, and never past the end of the array.
#pragma once

#include <stddef.h>

#include "glue/mex.h"
#include "glue/numeric.h"
#include "glue/simstruct.h"

// The array's class, element size and data are read from the host once, when
// the view is made, and a numeric scalar is read whole: a parameter is read
// element by element, and every question to the host costs as much as
// reading several elements.
struct ParamView {
    size_t count = 0;            // readable elements; 0 for arrays without numeric data
    const void* data = nullptr;  // null when the host gives no data
    mxClassID classId = mxUNKNOWN_CLASS;
    bool wideChars = false;  // two bytes a character (MATLAB), not one (GNU Octave)
    bool isScalar = false;   // a numeric scalar, read at once into `scalar`
    double scalar = 0.0;

    // Element k as a real, or `missing` when the array has no element k.
    double at(size_t k, double missing = 0.0) const;
    double first(double missing = 0.0) const { return at(0, missing); }
    int32_t intAt(size_t k, int32_t missing = 0) const;
    bool empty() const { return count == 0; }
};

// The array's elements as numbers. Character, logical and every numeric
// class are read by value; cell, struct, sparse and other arrays have no
// readable elements.
ParamView viewArray(const mxArray* a);
ParamView viewParam(SimStruct* S, int index);

// The opening of every sizes method: the block expects `count` parameters;
// when the dialog gives that many, every one is marked not tunable and the
// method goes on (true), otherwise it stops there.
bool declareParams(SimStruct* S, int32_t count);
