// Sample times: what each block declares, the task a block runs in, and
// inherited rates along the lines.
#include <cmath>

#include "tools/zevk/compile/compiler.h"

namespace zevk::cli::compiler {

std::string SampleTime::given(double period, double offset) {
    return "[" + num(period) + (offset == 0 ? "" : " " + num(offset)) + "]";
}

std::string SampleTime::text() const {
    switch (kind) {
        case None: return "none";
        case Discrete: return offset == 0 ? num(period) : "[" + num(period) + " " + num(offset) + "]";
        case Continuous: return "continuous";
        case Constant: return "constant";
        case Inherited: return invalid ? "invalid" : "inherited";
        case Async: return "async";
        case Triggered: return "task " + *task;
        case Variable: return "variable";
    }
    return "";
}

json SampleTime::toJson() const {
    static constexpr const char* kinds[] = {"none",  "discrete",  "continuous", "constant",
                                            "inherited", "async", "triggered", "variable"};
    json j{{"kind", kinds[kind]}, {"text", text()}};
    if (kind == Discrete || kind == Continuous) {
        j["period"] = host::jsonNumber(period);
        j["offset"] = host::jsonNumber(offset);
    }
    if (task) j["task"] = *task;
    if (via) j["inheritedFrom"] = *via;
    return j;
}

bool Compiler::hasCallOutput(size_t inst) {
    const Instance& in = instances_[inst];
    for (int p = 0; p < in.numOut; ++p) {
        const ssPortRecord& r = rec(inst, false, p);
        if ((r.setMask & PORT_SET_DTYPE) && r.dataType == SS_FCN_CALL) return true;
    }
    return false;
}

void Compiler::sampleTimes(const Part& part) {
    std::deque<size_t> resolved;
    for (size_t i : part.instances) {
        key_ = {Phase::Rates, i};
        Instance& in = instances_[i];
        if (!in.ok) continue;
        const ModelBlock& mb = *in.model;
        if (in.platform) {
            platformRate(i);
            if (in.sampleTime.resolved()) resolved.push_back(i);
            continue;
        }
        CallResult r = in.record->method(FLAG_SAMPLE_TIMES);
        collect(i, r, "while setting sample times");
        SimStruct* S = in.record->raw();
        SampleTime& st = in.sampleTime;
        if (S->sizes[SZ_NUM_SAMPLE_TIMES] <= 0) {
            st.kind = SampleTime::None;
            continue;
        }
        // A period never written is the host's initial one: inherited.
        st.period = (S->sampleTimeSetMask & 1u) ? S->sampleTimes[0] : -1.0;
        st.offset = (S->sampleTimeSetMask & 2u) ? S->offsetTimes[0] : 0.0;
        if (st.period == -1.0) {
            bool calls = false;
            for (int k = 0; k < S->numCallSystemSlots; ++k) calls = calls || S->callSystemOutputs[k];
            st.kind = calls ? SampleTime::Async : SampleTime::Inherited;
            if (calls) st.task = &mb.name;
        } else if (std::isinf(st.period) && st.period > 0) {
            st.kind = SampleTime::Constant;
        } else if (st.period == 0.0) {
            st.kind = SampleTime::Continuous;
        } else if (st.period == -2.0) {
            st.kind = SampleTime::Variable;
        } else if (st.period > 0 && st.offset >= 0 && st.offset < st.period) {
            st.kind = SampleTime::Discrete;
        } else {
            diagnose(DiagId::badSampleTime, i, mb.at(ModelBlock::Params), {SampleTime::given(st.period, st.offset)});
            st.kind = SampleTime::Inherited;  // keeps it out of the rate checks
            st.invalid = true;
            continue;
        }
        if (mb.task) {
            const size_t t = *mb.task;
            const std::string& taskName = m_.blocks[t].name;
            if (!instances_[t].ok || !hasCallOutput(t)) {
                if (instances_[t].ok) {
                    diagnose(DiagId::taskWithoutCall, i, mb.at(ModelBlock::Task), {taskName});
                }
            } else if (st.kind != SampleTime::Inherited) {
                diagnose(DiagId::taskRateNotInherited, i, mb.at(ModelBlock::Params),
                         {taskName, SampleTime::given(st.period, st.offset)});
            } else {
                st.kind = SampleTime::Triggered;
                st.task = &taskName;
            }
        }
        if (st.resolved()) resolved.push_back(i);
    }
    // Inherited rates flow along the lines, each line once.
    auto flow = [&] {
        while (!resolved.empty()) {
            const size_t i = resolved.front();
            resolved.pop_front();
            const Instance& in = instances_[i];
            for (int p = 0; p < in.numOut; ++p) {
                for (size_t l : outLines(in, p)) {
                    Instance& dst = instances_[lines_[l].dst];
                    if (dst.ok && dst.sampleTime.kind == SampleTime::Inherited && !dst.model->task &&
                        !dst.sampleTime.via && !dst.sampleTime.invalid) {
                        if (dst.platform && !platformInherits(lines_[l].dst, i)) continue;
                        if (dst.sampleTime.kind == SampleTime::Inherited) {
                            dst.sampleTime = in.sampleTime;
                            if (dst.sampleTime.kind == SampleTime::Async) dst.sampleTime.kind = SampleTime::Triggered;
                            dst.sampleTime.via = &in.model->name;
                        }
                        resolved.push_back(lines_[l].dst);
                    }
                }
            }
        }
    };
    flow();
    // A Rate Transition set to inherit takes its output rate from what it drives.
    for (size_t i : part.instances) {
        Instance& in = instances_[i];
        if (!in.platform || in.platform->block.rate != PlatformRate::FromOutput || in.sampleTime.resolved()) continue;
        for (int p = 0; p < in.numOut && !in.sampleTime.resolved(); ++p) {
            for (size_t l : outLines(in, p)) {
                const Instance& dst = instances_[lines_[l].dst];
                if (dst.ok && dst.sampleTime.resolved() && !dst.sampleTime.via) {
                    in.sampleTime = dst.sampleTime;
                    in.sampleTime.via = &dst.model->name;
                    resolved.push_back(i);
                    break;
                }
            }
        }
    }
    flow();
    // A constant read by blocks of one rate runs at that rate, as the
    // platform runs a constant with the block it feeds; read at several
    // rates, or by nothing discrete, it stays constant.
    for (size_t i : part.instances) {
        Instance& in = instances_[i];
        if (!in.platform || in.sampleTime.kind != SampleTime::Constant) continue;
        const Instance* reader = nullptr;
        bool one = true;
        for (int p = 0; p < in.numOut && one; ++p) {
            for (size_t l : outLines(in, p)) {
                const Instance& dst = instances_[lines_[l].dst];
                const SampleTime& r = dst.sampleTime;
                one = !dst.platform && r.kind == SampleTime::Discrete &&
                      (!reader || (r.period == reader->sampleTime.period && r.offset == reader->sampleTime.offset));
                if (!one) break;
                reader = &dst;
            }
        }
        if (one && reader) {
            in.sampleTime = reader->sampleTime;
            in.sampleTime.via = &reader->model->name;
        }
    }
}

}  // namespace zevk::cli::compiler
