// Data types and sizes settled along the lines: what one end settles is
// offered to the other, through the block's method or by the host, until
// nothing more moves; then the defaults of the ports still open.
#include <algorithm>

#include "tools/zevk/compile/compiler.h"
#include "tools/zevk/compile/probe.h"

namespace zevk::cli::compiler {

bool Compiler::typeSettledNow(size_t inst, bool input, int port) {
    const ssPortRecord& p = rec(inst, input, port);
    return (p.setMask & PORT_SET_DTYPE) && p.dataType != DYNAMICALLY_TYPED;
}

Shape Compiler::shape(size_t inst, bool input, int port) {
    Shape s;
    const ssPortRecord& p = rec(inst, input, port);
    if (p.setMask & PORT_SET_WIDTH) s.width = p.width;
    if (const Record* r = instances_[inst].record.get()) {
        const host::PortShadow* shadow = input ? r->inputShadow(port) : r->outputShadow(port);
        if (shadow && shadow->dims) s.dims = *shadow->dims;
    }
    return s;
}

bool Compiler::shapeSettledNow(size_t inst, bool input, int port) {
    if (shapeUnset(inst, input, port)) return false;
    Shape s = shape(inst, input, port);
    return s.width >= 0 && std::none_of(s.dims.begin(), s.dims.end(), [](int32_t d) { return d < 0; });
}

void Compiler::enqueue(size_t inst, bool input, int port, Attr attr) {
    if (input) {
        const long l = inLine_[instances_[inst].inBase + static_cast<size_t>(port)];
        if (l >= 0) work_.push_back({static_cast<size_t>(l), attr, false});
    } else {
        for (size_t l : outLines(instances_[inst], port)) {
            work_.push_back({l, attr, true});
        }
    }
}

void Compiler::rescanPort(size_t inst, bool input, int p) {
    PortState& ps = state(inst, input, p);
    if (!ps.typeSettled && typeSettledNow(inst, input, p)) {
        ps.typeSettled = true;
        enqueue(inst, input, p, Attr::Type);
    }
    if (!ps.shapeSettled && shapeSettledNow(inst, input, p)) {
        ps.shapeSettled = true;
        enqueue(inst, input, p, Attr::Shape);
    }
}

// Inputs then outputs, each in port order, as a scan of every port would
// find them; but only the ports the block or the host touched since the last
// rescan can have changed, so a call costs what it did, not what the block has.
void Compiler::rescan(size_t inst) {
    Instance& in = instances_[inst];
    takeTouched(inst);
    for (int side = 0; side < 2; ++side) {
        const bool input = side == 0;
        std::vector<int32_t>& touched = input ? touchedIn_ : touchedOut_;
        std::vector<int32_t>& mine = input ? hostTouchedIn_ : hostTouchedOut_;
        touched.insert(touched.end(), mine.begin(), mine.end());
        mine.clear();
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        const int n = input ? in.numIn : in.numOut;
        for (int32_t p : touched) {
            if (p < n) rescanPort(inst, input, p);
        }
    }
}

void Compiler::takeTouched(size_t inst) {
    Instance& in = instances_[inst];
    if (in.platform) {
        // Its rule settles what follows from its ports; what that sets is the host's.
        settlePlatform(inst);
        touchedIn_.clear();
        touchedOut_.clear();
    } else {
        in.record->takeTouchedPorts(touchedIn_, touchedOut_);
    }
}

void Compiler::rescanAll(size_t inst) {
    Instance& in = instances_[inst];
    takeTouched(inst);
    // Every port is scanned: what the host set is among them.
    hostTouchedIn_.clear();
    hostTouchedOut_.clear();
    for (int p = 0; p < in.numIn; ++p) rescanPort(inst, true, p);
    for (int p = 0; p < in.numOut; ++p) rescanPort(inst, false, p);
}

void Compiler::hostSetType(size_t inst, bool input, int port, int type) {
    (input ? hostTouchedIn_ : hostTouchedOut_).push_back(port);
    ssPortRecord& p = rec(inst, input, port);
    p.dataType = type;
    p.setMask |= PORT_SET_DTYPE;
}

void Compiler::hostSetShape(size_t inst, bool input, int port, const Shape& s) {
    (input ? hostTouchedIn_ : hostTouchedOut_).push_back(port);
    SimStruct* S = instances_[inst].S;
    ssSetPortDimsFcn setter = input ? S->setInputPortDimensionInfoFcn : S->setOutputPortDimensionInfoFcn;
    if (s.dims.size() >= 2 && setter) {
        std::vector<int32_t> dims = s.dims;
        DimsInfo_T info{s.width, static_cast<int32_t>(dims.size()), dims.data(), nullptr};
        if (setter(S, port, &info)) return;
    }
    ssPortRecord& p = rec(inst, input, port);
    p.width = s.width;
    p.setMask |= PORT_SET_WIDTH;
}

std::string Compiler::accepted(size_t inst, bool input, int port, Attr attr) {
    const ModelBlock& mb = *instances_[inst].model;
    host::HostOptions options;
    options.busTypes = busTypes_;
    const PortProbe probe{*deliverables_.at(mb.block), mb.params, options, input, port};
    if (attr == Attr::Shape) {
        const std::string shapes = acceptedShapes(probe);
        return shapes.empty() ? "" : "; it accepts " + shapes;
    }
    std::vector<int> candidates;
    for (int id = 0; id < SS_FCN_CALL; ++id) candidates.push_back(id);
    for (const auto& [name, id] : busTypes_) candidates.push_back(id);
    std::string list;
    const std::vector<int> ids = acceptedTypes(probe, candidates);
    for (size_t k = 0; k < ids.size(); ++k) {
        list += (k == 0 ? "" : k + 1 == ids.size() ? " or " : ", ") + typeName(ids[k]);
    }
    return list.empty() ? "; it accepts none of the built-in or bus types" : "; it accepts " + list;
}

void Compiler::offer(size_t inst, bool input, int port, Attr attr, size_t fromInst, int fromPort,
                     const ModelLine& via) {
    Instance& in = instances_[inst];
    PortState& ps = state(inst, input, port);
    const bool type = attr == Attr::Type;
    if (type ? (ps.typeSettled || ps.typeRejected) : (ps.shapeSettled || ps.shapeRejected)) return;
    const bool unset = type ? typeUnset(inst, input, port) : shapeUnset(inst, input, port);
    const bool method = type ? in.has[input ? kInType : kOutType] : in.has[input ? kInDims : kOutDims];
    const int value = type ? rec(fromInst, !input, fromPort).dataType : 0;
    Shape offered = type ? Shape{} : shape(fromInst, !input, fromPort);
    if (method) {
        const int flag = type ? (input ? FLAG_INPUT_TYPE : FLAG_OUTPUT_TYPE) : (input ? FLAG_INPUT_DIMS : FLAG_OUTPUT_DIMS);
        // A plain width is offered as a one-dimensional size.
        int32_t width = offered.width;
        const DimsInfo_T info{offered.width, offered.dims.empty() ? 1 : static_cast<int32_t>(offered.dims.size()),
                              offered.dims.empty() ? &width : offered.dims.data(), nullptr};
        const CallResult r = type ? in.record->method(flag, port, value) : in.record->method(flag, port, 0, &info);
        rescan(inst);
        const bool refused = r.mexError || r.errorStatus;
        const bool rejected = refused && !(type ? ps.typeSettled : ps.shapeSettled);
        // The context is only worth its text when the call has something to say.
        if (!r.printed.empty() || refused) {
            const int line = m_.source.position(via.offset).first;
            const std::string during = "when " + portText(input, port) + " was offered " +
                                       (type ? typeName(value) : offered.text()) + " by the line " +
                                       (input ? "from " : "to ") + endpoint(fromInst, fromPort) +
                                       (line > 0 ? " on line " + std::to_string(line) : "") +
                                       (rejected ? accepted(inst, input, port, attr) : "");
            collect(inst, r, during);
        }
        if (rejected) {
            (type ? ps.typeRejected : ps.shapeRejected) = true;
            return;
        }
        // A port the block never gave a type or size is the host's to
        // settle, method or not.
        if ((type ? ps.typeSettled : ps.shapeSettled) || !unset) return;
    }
    if (type) {
        hostSetType(inst, input, port, value);
    } else {
        hostSetShape(inst, input, port, offered);
    }
    rescan(inst);
}

void Compiler::drain() {
    while (!work_.empty()) {
        WorkItem w = work_.front();
        work_.pop_front();
        const Line& l = lines_[w.line];
        const bool type = w.attr == Attr::Type;
        if (w.forward) {
            const PortState& from = state(l.src, false, l.srcPort);
            if (type ? from.typeSettled : from.shapeSettled) offer(l.dst, true, l.dstPort, w.attr, l.src, l.srcPort, *l.model);
        } else {
            const PortState& from = state(l.dst, true, l.dstPort);
            if (type ? from.typeSettled : from.shapeSettled) offer(l.src, false, l.srcPort, w.attr, l.dst, l.dstPort, *l.model);
        }
    }
}

void Compiler::propagate(const Part& part) {
    for (size_t i : part.instances) {
        if (instances_[i].ok) rescanAll(i);
    }
    drain();
}

void Compiler::dataflowOrder(const Part& part) {
    const size_t n = part.instances.size();
    std::vector<size_t>& order = order_;
    order.clear();
    // pending_ and ordered_ are zero outside a call: only the part's own
    // entries are touched, so a part costs what it holds.
    for (size_t l : part.lines) {
        if (lines_[l].valid) ++pending_[lines_[l].dst];
    }
    // A first-in first-out queue: the vector only grows, `head` walks it.
    std::vector<size_t>& ready = ready_;
    ready.clear();
    size_t head = 0;
    for (size_t i : part.instances) {
        if (pending_[i] == 0) ready.push_back(i);
    }
    size_t next = 0;  // first instance of the part not yet ordered, for breaking loops
    while (order.size() < n) {
        if (head == ready.size()) {
            while (ordered_[part.instances[next]]) ++next;
            ready.push_back(part.instances[next]);
        }
        const size_t i = ready[head++];
        if (ordered_[i]) continue;
        ordered_[i] = 1;
        order.push_back(i);
        const Instance& in = instances_[i];
        for (int p = 0; p < in.numOut; ++p) {
            for (size_t l : outLines(in, p)) {
                const size_t d = lines_[l].dst;
                if (!ordered_[d] && pending_[d] > 0 && --pending_[d] == 0) ready.push_back(d);
            }
        }
    }
    for (size_t i : part.instances) {
        pending_[i] = 0;
        ordered_[i] = 0;
    }
}

void Compiler::defaults(bool host) {
    for (size_t i : order_) {
        Instance& in = instances_[i];
        if (!in.ok) continue;
        if (!host) {
            if (in.has[kDefDims] && anyOpen(i, Attr::Shape)) {
                collect(i, in.record->method(FLAG_DEFAULT_DIMS), "while setting default dimensions");
                rescan(i);
            }
            if (in.has[kDefTypes] && anyOpen(i, Attr::Type)) {
                collect(i, in.record->method(FLAG_DEFAULT_TYPES), "while setting default data types");
                rescan(i);
            }
        } else if (!in.platform) {  // a platform block's rule never works from a guess
            for (int side = 0; side < 2; ++side) {
                const bool input = side == 0;
                for (int p = 0; p < (input ? in.numIn : in.numOut); ++p) {
                    PortState& ps = state(i, input, p);
                    if (!ps.shapeSettled && !ps.shapeRejected && (!in.has[kDefDims] || shapeUnset(i, input, p))) {
                        hostSetShape(i, input, p, Shape{1, {}});
                    }
                    if (!ps.typeSettled && !ps.typeRejected && (!in.has[kDefTypes] || typeUnset(i, input, p))) {
                        hostSetType(i, input, p, SS_DOUBLE);
                    }
                }
            }
            rescan(i);
        }
        drain();
    }
}

bool Compiler::anyOpen(size_t inst, Attr attr) {
    const Instance& in = instances_[inst];
    for (int side = 0; side < 2; ++side) {
        const bool input = side == 0;
        for (int p = 0; p < (input ? in.numIn : in.numOut); ++p) {
            const PortState& ps = state(inst, input, p);
            if (attr == Attr::Type ? !ps.typeSettled : !ps.shapeSettled) return true;
        }
    }
    return false;
}

}  // namespace zevk::cli::compiler
