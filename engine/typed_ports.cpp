#include "engine/typed_ports.h"

#include "engine/port_codes.h"
#include "glue/mex.h"
#include "glue/params.h"
#include "glue/protocol.h"
#include "glue/ssops.h"

namespace engine {

namespace {

// A width list shorter than its code list leaves the rest dynamically sized.
constexpr double kMissingWidth = -1.0;

// A set of data type ids, a bit each.
template <typename... Ids>
constexpr uint32_t typeSet(Ids... ids) {
    return ((1u << ids) | ...);
}

constexpr bool inTypeSet(uint32_t set, DTypeId id) { return id >= 0 && id < 32 && ((set >> id) & 1u) != 0; }

// What a rule set does with a dynamically typed input of one code: the
// proposals it takes and the type it gives a port nothing settled.
struct CodeRule {
    RuleSet rules;
    bool anyCode;  // the rule holds for every listed input, whatever its code
    int32_t code;
    uint32_t accepted;
    DTypeId byDefault;
};

constexpr uint32_t kFloatTypes = typeSet(SS_DOUBLE, SS_SINGLE);

constexpr CodeRule kCodeRules[] = {
    {RuleSet::Unsigned, false, kDynamicIntegerCode, typeSet(SS_UINT8, SS_UINT16, SS_UINT32), SS_UINT32},
    {RuleSet::Unsigned, false, kDynamicFloatCode, kFloatTypes, SS_DOUBLE},
    {RuleSet::Integer, false, kDynamicIntegerCode,
     typeSet(SS_INT8, SS_UINT8, SS_INT16, SS_UINT16, SS_INT32, SS_UINT32, SS_BOOLEAN), SS_UINT32},
    {RuleSet::Integer, false, kDynamicFloatCode, kFloatTypes, SS_DOUBLE},
    {RuleSet::AllDynamic, true, 0, typeSet(SS_UINT8, SS_UINT16), SS_UINT16},
};

// The rule for an input of that code, or null when the port is not one the
// rule set settles.
const CodeRule* ruleFor(RuleSet rules, int32_t code) {
    for (const CodeRule& r : kCodeRules) {
        if (r.rules == rules && (r.anyCode || r.code == code)) return &r;
    }
    return nullptr;
}

TypeCode typeOf(Variant variant, const PortSide& side, int32_t code, const BusNames& names) {
    if (side.input && variant == Variant::AllDynamic) return {CodeKind::Dynamic, DYNAMICALLY_TYPED, 0};
    return decodeTypeCode(code, side.input && variant == Variant::DynamicCode, names.count);
}

// The port count and every listed port of one side, whose codes and widths
// the caller has read. False when the method must stop.
bool declareSide(SimStruct* S, Variant variant, const PortSide& side, const ParamView& codes,
                 const ParamView& widths, const BusNames& names) {
    const int32_t count = clampCount(codes.count);
    const OptionBits bits = optionBits(viewParam(S, kOptionBits));
    const int32_t extra = side.input ? bits.extraInput : bits.extraOutput;
    if (!side.setNumPorts(S, count + extra)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        side.setWidth(S, i, widthFromEntry(widths.at(k, kMissingWidth)));
        if (!declareTypeCode(S, side, i, typeOf(variant, side, codes.intAt(k), names), names)) return false;
        if (side.input) ssSetInputPortDirectFeedThrough(S, i, 1);
    }
    if (extra) declareExtraPort(S, side, count, ExtraOrder::TypeFirst);
    return true;
}

}  // namespace

void typedPortListSizes(SimStruct* S, Variant variant, int32_t numParams) {
    if (!declareParams(S, numParams)) return;

    const ParamView inCodes = viewParam(S, kInputCodes);
    const ParamView inWidths = viewParam(S, kInputShapes);
    const BusNames names = busNames(S, kBusNames);
    if (!declareSide(S, variant, kInputSide, inCodes, inWidths, names)) return;

    const ParamView outCodes = viewParam(S, kOutputCodes);
    const ParamView outWidths = viewParam(S, kOutputShapes);
    if (!declareSide(S, variant, kOutputSide, outCodes, outWidths, names)) return;

    ssSetNumSampleTimes(S, 1);
    ssSetOptions(S, kPlainOptions);
}

void typedPortSetInputDataType(SimStruct* S, RuleSet rules, int32_t port, DTypeId proposed) {
    const ParamView codes = viewParam(S, kInputCodes);
    // Checked as unsigned: a negative index is out of range, never a port.
    if (static_cast<size_t>(static_cast<uint32_t>(port)) >= codes.count) {
        ssSetErrorStatus(S, kInvalidInputTypeCall);
        return;
    }
    const CodeRule* rule = ruleFor(rules, codes.intAt(static_cast<size_t>(port)));
    if (!rule) return;  // not a dynamic port: nothing to settle
    if (inTypeSet(rule->accepted, proposed)) {
        ssSetInputPortDataType(S, port, proposed);
    } else {
        ssSetErrorStatus(S, kInvalidTypeText);
    }
}

void typedPortSetDefaultDataTypes(SimStruct* S, RuleSet rules) {
    const ParamView codes = viewParam(S, kInputCodes);
    // Full-width counter: lists longer than 255 are neither wrapped nor cut.
    const int32_t numIn = clampCount(codes.count);
    for (int32_t i = 0; i < numIn; ++i) {
        if (ssGetInputPortDataType(S, i) != DYNAMICALLY_TYPED) continue;
        const CodeRule* rule = ruleFor(rules, codes.intAt(static_cast<size_t>(i)));
        if (rule) {
            ssSetInputPortDataType(S, i, rule->byDefault);
        } else {
            mexPrintf(kUnknownTypeCodeText);
        }
    }
}

}  // namespace engine
