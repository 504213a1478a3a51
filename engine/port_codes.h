// The vocabulary of the typed port lists that several blocks share: type
// codes, the width rule, option bits, the bus-name list and the set-up of a
// bus port.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "glue/mex.h"
#include "glue/params.h"
#include "glue/simstruct.h"
#include "glue/ssops.h"

namespace engine {

// Dialog parameters of the typed and N-dimensional port lists. The shapes
// are widths in the typed lists and dimension records in the others.
enum PortListParam : int {
    kInputCodes = 0,
    kOutputCodes = 1,
    kInputShapes = 2,
    kOutputShapes = 3,
    kBusNames = 4,
    kPortListSampleTime = 5,
    kOptionBits = 6,
};

enum class CodeKind { Builtin, Dynamic, Bus, None };

struct TypeCode {
    CodeKind kind;
    DTypeId id;        // Builtin: the data type id
    size_t busIndex;   // Bus: the element of the bus-name list
};

inline constexpr int32_t kDynamicFloatCode = -1;
inline constexpr int32_t kDynamicIntegerCode = -7;
inline constexpr uint32_t kFirstBusCode = 100;

// Codes 0 to 8 are built-in types. With dynamicCodes, -1 and -7 make a
// dynamically typed port. Any other code is tested as an unsigned number, so
// no negative code is ever a bus code; a bus code beyond the list is none.
TypeCode decodeTypeCode(int32_t code, bool dynamicCodes, size_t busNames);

// A width entry is tested as a double: negative is dynamically sized, exactly
// zero is a scalar, anything else is truncated.
int32_t widthFromEntry(double entry);

// Bits 0 and 1 of an option scalar: the extra boolean input and output.
struct OptionBits {
    int32_t extraInput;   // 0 or 1
    int32_t extraOutput;  // 0 or 1
};
OptionBits optionBits(const ParamView& p);

// One side of a block, inputs or outputs, as the host operations see it.
struct PortSide {
    bool input;
    int codesParam;
    int shapesParam;
    bool (*setNumPorts)(SimStruct*, int32_t);
    int32_t (*numPorts)(SimStruct*);
    void (*setWidth)(SimStruct*, int32_t, int32_t);
    int32_t (*getWidth)(SimStruct*, int32_t);
    void (*setType)(SimStruct*, int32_t, DTypeId);
    bool (*setDims)(SimStruct*, int32_t, const DimsInfo_T*);
};

inline constexpr PortSide kInputSide = {true,
                                        kInputCodes,
                                        kInputShapes,
                                        ssSetNumInputPorts,
                                        ssGetNumInputPorts,
                                        ssSetInputPortWidth,
                                        ssGetInputPortWidth,
                                        ssSetInputPortDataType,
                                        ssSetInputPortDimensionInfo};

inline constexpr PortSide kOutputSide = {false,
                                         kOutputCodes,
                                         kOutputShapes,
                                         ssSetNumOutputPorts,
                                         ssGetNumOutputPorts,
                                         ssSetOutputPortWidth,
                                         ssGetOutputPortWidth,
                                         ssSetOutputPortDataType,
                                         ssSetOutputPortDimensionInfo};

// The extra boolean port of the option bits: width 1, boolean, and direct
// feedthrough on the input side. Blocks differ in whether they set the
// width or the data type first.
enum class ExtraOrder { WidthFirst, TypeFirst };
void declareExtraPort(SimStruct* S, const PortSide& side, int32_t port, ExtraOrder order);

// The bus-name list (a cell array of character arrays) of a dialog.
struct BusNames {
    const mxArray* list = nullptr;
    size_t count = 0;  // element count of the parameter, whatever its class
    // Element k, or null when the list holds no array there (an unassigned
    // cell, or a parameter that is not a cell array at all).
    const mxArray* element(size_t k) const;
};
BusNames busNames(SimStruct* S, int paramIndex);

// Registers the bus type named by element k for input `port` and marks the
// port as a bus port. Returns false when the host could not register the name
// (INVALID_DTYPE_ID): the caller's mdlInitializeSizes must stop there.
bool setUpBusInput(SimStruct* S, int32_t port, const BusNames& names, size_t k);
bool setUpBusOutput(SimStruct* S, int32_t port, const BusNames& names, size_t k);

// Gives a listed port the type its code names: a built-in or dynamic type
// as its id, a bus code through the bus set-up, any other code nothing.
// False when a bus type could not be registered.
bool declareTypeCode(SimStruct* S, const PortSide& side, int32_t port, const TypeCode& t, const BusNames& names);

}  // namespace engine
