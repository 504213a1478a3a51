// JSON forms of a record and of a call, and the meaning of each entry of the
// sizes vector.
#include <cmath>

#include "glue/protocol.h"
#include "host/host.h"

namespace zevk::host {

using nlohmann::json;

json jsonNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15 && !(v == 0 && std::signbit(v))) return static_cast<int64_t>(v);
    return v;
}

namespace {

template <typename T>
json optional(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

json portJson(const ssPortRecord& p, const PortShadow& s, bool input) {
    auto field = [&](uint32_t bit, int32_t value) { return (p.setMask & bit) ? json(value) : json(nullptr); };
    json j;
    j["width"] = field(PORT_SET_WIDTH, p.width);
    j["dtype"] = field(PORT_SET_DTYPE, p.dataType);
    j["dims"] = optional(s.dims);
    j["feedthrough"] = input ? field(PORT_SET_FEEDTHROUGH, p.directFeedThrough) : json(nullptr);
    j["contiguous"] = input ? field(PORT_SET_CONTIGUOUS, p.requiredContiguous) : json(nullptr);
    j["overwritable"] = input ? field(PORT_SET_OVERWRITABLE, p.overWritable) : json(nullptr);
    j["optim"] = field(PORT_SET_OPTIM, p.optimOpts);
    j["complex"] = field(PORT_SET_COMPLEX, p.complexSignal);
    j["acceptExpr"] = input ? field(PORT_SET_ACCEPT_EXPR, p.acceptExprInRTW) : json(nullptr);
    j["outputExpr"] = input ? json(nullptr) : field(PORT_SET_OUTPUT_EXPR, p.outputExprInRTW);
    j["busAsStruct"] = optional(s.busAsStruct);
    j["busMode"] = optional(s.busMode);
    j["busName"] = optional(s.busName);
    return j;
}

}  // namespace

json Record::toJson() const {
    const SimStruct& S = record_;
    json j;
    json sizes = json::array();
    for (int i = 0; i < kNumSizes; ++i) {
        const bool asUnsigned = sizesEntryUnsigned(i);
        sizes.push_back(asUnsigned ? json(static_cast<uint32_t>(S.sizes[i])) : json(S.sizes[i]));
    }
    j["sizes"] = sizes;
    j["paramsGiven"] = S.numParamsGiven;
    json notTunable = json::array();
    for (size_t i = 0; i < paramAttributes_.size(); ++i) {
        if (paramAttributes_[i] & 1u) notTunable.push_back(i);
    }
    j["notTunable"] = notTunable;
    j["inputs"] = json::array();
    for (size_t i = 0; i < inputs_.size(); ++i) j["inputs"].push_back(portJson(inputs_[i], inputSlots_[i].shadow, true));
    j["outputs"] = json::array();
    for (size_t i = 0; i < outputs_.size(); ++i)
        j["outputs"].push_back(portJson(outputs_[i], outputSlots_[i].shadow, false));
    j["dwork"] = json::array();
    for (size_t i = 0; i < dwork_.size(); ++i) {
        const ssDWorkRecord& d = dwork_[i];
        auto field = [&](uint32_t bit, int32_t v) { return (d.setMask & bit) ? json(v) : json(nullptr); };
        j["dwork"].push_back({{"width", field(DWORK_SET_WIDTH, d.width)},
                              {"dtype", field(DWORK_SET_DTYPE, d.dataType)},
                              {"name", optional(dworkNames_[i])},
                              {"usage", field(DWORK_SET_USAGE, d.usageType)}});
    }
    json times = json::array();
    for (int i = 0; i < S.numSampleTimeSlots && i < 16; ++i) {
        const bool period = S.sampleTimeSetMask & (1u << (2 * i));
        const bool offset = S.sampleTimeSetMask & (1u << (2 * i + 1));
        if (period || offset) {
            times.push_back({period ? jsonNumber(S.sampleTimes[i]) : json(nullptr),
                             offset ? jsonNumber(S.offsetTimes[i]) : json(nullptr)});
        }
    }
    j["sampleTimes"] = times;
    json calls = json::array();
    for (int i = 0; i < S.numCallSystemSlots; ++i) {
        if (S.callSystemOutputs[i]) calls.push_back(i);
    }
    j["callSystemOutputs"] = calls;
    json resolution = nullptr;
    if (auto it = async_.resolution.find(0); it != async_.resolution.end()) resolution = jsonNumber(it->second);
    j["async"] = {{"timeSource", optional(async_.timeSource)},
                  {"resolution", resolution},
                  {"timerDataType", optional(async_.timerDataType)},
                  {"priorities", optional(async_.priorities)}};
    j["userData"] = S.userData != nullptr;
    j["dimensionMethods"] = hasDimensionMethods(&S);
    j["methods"] = installedMethods();
    return j;
}

json callToJson(const CallResult& r) {
    json j;
    j["ops"] = r.ops.is_null() ? json::array() : r.ops;
    j["error"] = optional(r.errorStatus);
    j["mexError"] = optional(r.mexError);
    j["mexErrorId"] = optional(r.mexErrorId);
    j["printed"] = r.printed;
    if (auto s = r.sizes()) {
        json v = json::array();
        for (double d : *s) v.push_back(jsonNumber(d));
        j["sizesVector"] = v;
    }
    return j;
}

const char* sizesEntryName(int index) {
    const SizesEntry* e = findSizesEntry(index);
    return e ? e->name : "(host)";
}

}  // namespace zevk::host
