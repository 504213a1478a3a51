#include "engine/ndim_ports.h"

#include <stddef.h>

#include "engine/port_codes.h"
#include "glue/block.h"
#include "glue/numeric.h"
#include "glue/params.h"
#include "glue/protocol.h"
#include "glue/ssops.h"

namespace engine {

namespace {

constexpr int kNumParams = 7;

// A record is the count of dimensions followed by nine sizes.
constexpr int32_t kMaxDims = 9;
constexpr size_t kRecordLength = 1 + kMaxDims;
// What a record too short to hold a number reads as: a missing count makes
// the port dynamically sized, a missing size is not fixed.
constexpr double kMissingEntry = -1.0;

const DimsInfo_T kDynamicDimension = {DYNAMICALLY_SIZED, -1, nullptr, nullptr};

// One side of the block with what its dimensions need besides.
struct Side {
    const PortSide& ports;
    int dynamicRequest;
    const char* mismatch;
};

constexpr Side kInputs = {kInputSide, GEN_DYNAMIC_INPUT_DIMENSION, kInputDimensionsText};
constexpr Side kOutputs = {kOutputSide, GEN_DYNAMIC_OUTPUT_DIMENSION, kOutputDimensionsText};

enum class ShapeKind { Dynamic, Scalar, Array };

struct RecordShape {
    ShapeKind kind;
    int32_t numDims;  // Array: 1 to 9
};

// The count is tested as a double first. A count that truncates past nine
// (or is not a number at all) is left to the host like a negative one, so
// nothing ever reaches beyond the nine sizes of a record; a fraction below
// one truncates to a scalar.
RecordShape shapeOf(double count) {
    if (count < 0) return {ShapeKind::Dynamic, 0};
    if (count == 0) return {ShapeKind::Scalar, 0};
    const int32_t n = truncToInt32(count);
    if (n == 0) return {ShapeKind::Scalar, 0};
    if (n < 0 || n > kMaxDims) return {ShapeKind::Dynamic, 0};
    return {ShapeKind::Array, n};
}

// Position k of port's record, or the missing value past the end.
double recordEntry(const ParamView& records, int32_t port, size_t k) {
    const uint64_t index = static_cast<uint64_t>(port) * kRecordLength + k;
    if (port < 0 || index >= records.count) return kMissingEntry;
    return records.at(static_cast<size_t>(index), kMissingEntry);
}

// Records a table holds for a side of n listed ports: no more than a record
// can have ports, since a longer list is refused at its port count.
size_t tablePorts(int32_t n) { return static_cast<size_t>(n < kMaxPortCount ? n : kMaxPortCount); }

// Integer copy of every record, inputs first, as the block's user data.
// Replaces (and releases) the table of an earlier sizes query on the same
// record. Null when the table cannot be had.
int32_t* attachTable(SimStruct* S, int32_t numIn, const ParamView& inRecords, int32_t numOut,
                     const ParamView& outRecords) {
    const size_t ports = tablePorts(numIn) + tablePorts(numOut);
    int32_t* table = static_cast<int32_t*>(glueAllocBlockData(S, ports * kRecordLength * sizeof(int32_t)));
    if (!table) return nullptr;
    const size_t inEntries = tablePorts(numIn) * kRecordLength;
    const size_t outEntries = tablePorts(numOut) * kRecordLength;
    for (size_t n = 0; n < inEntries; ++n) table[n] = truncToInt32(inRecords.at(n, kMissingEntry));
    for (size_t n = 0; n < outEntries; ++n) table[inEntries + n] = truncToInt32(outRecords.at(n, kMissingEntry));
    glueFreeBlockData(S, ssGetUserData(S));
    ssSetUserData(S, table);
    return table;
}

// Width of an array port. Any size that is not fixed makes the whole shape
// not fixed, in the table too, since the host reads its sizes from there. A
// product beyond 32 bits is not a width the host could hold: not fixed.
int32_t arrayWidth(int32_t* sizes, int32_t numDims) {
    for (int32_t k = 0; k < numDims; ++k) {
        if (sizes[k] != DYNAMICALLY_SIZED) continue;
        for (int32_t m = 0; m < numDims; ++m) sizes[m] = DYNAMICALLY_SIZED;
        return DYNAMICALLY_SIZED;
    }
    int64_t width = 1;
    for (int32_t k = 0; k < numDims; ++k) {
        width *= sizes[k];
        if (width > INT32_MAX || width < INT32_MIN) return DYNAMICALLY_SIZED;
    }
    return static_cast<int32_t>(width);
}

// The shape of one listed port from its record. False when the host refused
// a shape: mdlInitializeSizes stops there.
bool declareShape(SimStruct* S, const Side& side, int32_t port, double count, int32_t* record) {
    const RecordShape shape = shapeOf(count);
    switch (shape.kind) {
        case ShapeKind::Dynamic: {
            if (!side.ports.setDims(S, port, &kDynamicDimension)) return false;
            int32_t zero = 0;
            ssGenericRequest(S, side.dynamicRequest, port, &zero);
            side.ports.setWidth(S, port, DYNAMICALLY_SIZED);
            if (side.ports.input) ssSetInputPortRequiredContiguous(S, port, 1);
            return true;
        }
        case ShapeKind::Scalar:
            side.ports.setWidth(S, port, 1);
            if (side.ports.input) ssSetInputPortRequiredContiguous(S, port, 0);
            return true;
        case ShapeKind::Array: {
            int32_t* sizes = record + 1;
            const DimsInfo_T dims = {arrayWidth(sizes, shape.numDims), shape.numDims, sizes, nullptr};
            if (!side.ports.setDims(S, port, &dims)) return false;
            if (side.ports.input) ssSetInputPortRequiredContiguous(S, port, 1);
            return true;
        }
    }
    return true;
}

bool declareListedPorts(SimStruct* S, const Side& side, int32_t count, int32_t* table, const BusNames& names) {
    const ParamView codes = viewParam(S, side.ports.codesParam);
    const ParamView records = viewParam(S, side.ports.shapesParam);
    for (int32_t i = 0; i < count; ++i) {
        int32_t* record = table + static_cast<size_t>(i) * kRecordLength;
        if (!declareShape(S, side, i, recordEntry(records, i, 0), record)) return false;
        // The type codes -1 and -7 mean nothing here: such ports stay untyped.
        const TypeCode t = decodeTypeCode(codes.intAt(static_cast<size_t>(i)), false, names.count);
        if (!declareTypeCode(S, side.ports, i, t, names)) return false;
        if (side.ports.input) ssSetInputPortDirectFeedThrough(S, i, 1);
    }
    return true;
}

void offerDims(SimStruct* S, const Side& side, int32_t port, const DimsInfo_T* offered) {
    if (!offered) return;
    const ParamView codes = viewParam(S, side.ports.codesParam);
    const ParamView records = viewParam(S, side.ports.shapesParam);
    // A port without a record of its own (the extra boolean port, one never
    // declared) is a scalar: the host's setter decides whether it exists.
    const bool listed = port >= 0 && port < clampCount(codes.count);
    const RecordShape shape = listed ? shapeOf(recordEntry(records, port, 0)) : RecordShape{ShapeKind::Scalar, 0};
    switch (shape.kind) {
        case ShapeKind::Dynamic: side.ports.setDims(S, port, offered); return;
        case ShapeKind::Scalar:
            if (offered->width == 1) side.ports.setDims(S, port, offered);
            return;
        case ShapeKind::Array:
            if (offered->numDims != shape.numDims || !offered->dims) {
                ssSetErrorStatus(S, side.mismatch);
                return;
            }
            for (int32_t k = 0; k < shape.numDims; ++k) {
                const double wanted = recordEntry(records, port, 1 + static_cast<size_t>(k));
                if (wanted == -1.0) continue;
                if (static_cast<double>(offered->dims[k]) != wanted) {
                    ssSetErrorStatus(S, side.mismatch);
                    return;
                }
            }
            side.ports.setDims(S, port, offered);
            return;
    }
}

// False at the first shape the host refuses.
bool defaultSide(SimStruct* S, const Side& side) {
    const int32_t listed = clampCount(viewParam(S, side.ports.codesParam).count);
    const int32_t registered = side.ports.numPorts(S);
    const int32_t count = listed < registered ? listed : registered;
    for (int32_t i = 0; i < count; ++i) {
        if (side.ports.getWidth(S, i) != DYNAMICALLY_SIZED) continue;
        int32_t sizes[2] = {1, 1};
        const DimsInfo_T dims = {1, 2, sizes, nullptr};
        if (!side.ports.setDims(S, i, &dims)) return false;
    }
    return true;
}

}  // namespace

void ndimPortListSizes(SimStruct* S, NdimOptions options) {
    if (!declareParams(S, kNumParams)) return;
    ssGenericRequest(S, GEN_NDIM_START, 1, nullptr);

    const int32_t numIn = clampCount(viewParam(S, kInputCodes).count);
    const int32_t numOut = clampCount(viewParam(S, kOutputCodes).count);
    const ParamView inRecords = viewParam(S, kInputShapes);
    const ParamView outRecords = viewParam(S, kOutputShapes);
    // Attached before any port count, so that whatever happens next the
    // table is there for mdlTerminate to release.
    int32_t* table = attachTable(S, numIn, inRecords, numOut, outRecords);
    if (!table) return;
    const BusNames names = busNames(S, kBusNames);

    const OptionBits inOptions = optionBits(viewParam(S, kOptionBits));
    // A host that takes more ports than a record holds gets no more than
    // the count: the table has no records for them.
    if (!ssSetNumInputPorts(S, numIn + inOptions.extraInput) || numIn > kMaxPortCount) return;
    if (!declareListedPorts(S, kInputs, numIn, table, names)) return;
    if (inOptions.extraInput) declareExtraPort(S, kInputSide, numIn, ExtraOrder::WidthFirst);

    const OptionBits outOptions = optionBits(viewParam(S, kOptionBits));
    if (!ssSetNumOutputPorts(S, numOut + outOptions.extraOutput) || numOut > kMaxPortCount) return;
    if (!declareListedPorts(S, kOutputs, numOut, table + static_cast<size_t>(numIn) * kRecordLength, names)) return;
    if (outOptions.extraOutput) declareExtraPort(S, kOutputSide, numOut, ExtraOrder::WidthFirst);

    ssSetNumSampleTimes(S, 1);
    ssSetOptions(S, numOut > 0 ? options.withOutputs : options.options);
}

void ndimSetInputPortDimensionInfo(SimStruct* S, int32_t port, const DimsInfo_T* offered) {
    offerDims(S, kInputs, port, offered);
}

void ndimSetOutputPortDimensionInfo(SimStruct* S, int32_t port, const DimsInfo_T* offered) {
    offerDims(S, kOutputs, port, offered);
}

void ndimSetDefaultPortDimensionInfo(SimStruct* S) {
    if (!defaultSide(S, kInputs)) return;
    defaultSide(S, kOutputs);
}

void ndimTerminate(SimStruct* S) {
    glueFreeBlockData(S, ssGetUserData(S));
    ssSetUserData(S, nullptr);
}

}  // namespace engine
