/*
 * Runs one decoded fuzz session against a loaded deliverable and checks the outcome of every call.
 * runSession builds a single host Record from the session's parameters and options, then takes the
 * calls in order and sends each one by its kind. The kinds are a sizes query, a method call, a
 * command-line sizes query, a raw entry call with mixed or forged arguments, or a call aimed at a
 * target that is no record. After each call, checkCall inspects the printed text, any returned
 * sizes vector and the record's error status. Where AddressSanitizer is on, it also checks the
 * memory the host may still read. A `live` flag carries across calls: a call that returns sizes
 * sets it, and terminate clears it. Any failed check goes through fail, which prints and aborts.
 */
#include "fuzz/session.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "glue/numeric.h"
#include "glue/protocol.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__ and Clang through __has_feature.
// Without either, the value is 0 and the poison checks below are compiled out.
#define ZEVK_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEVK_FUZZ_ASAN 1
#endif
#endif
#ifndef ZEVK_FUZZ_ASAN
#define ZEVK_FUZZ_ASAN 0
#endif
#if ZEVK_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace zevk::fuzz {

using host::ArrayPtr;
using host::CallResult;
using host::Deliverable;
using host::Record;

namespace {

// These labels appear only in failure messages. The fallback after the switch covers a value
// outside the enumeration.
const char* kindName(Call::Kind k) {
    switch (k) {
        case Call::Kind::Sizes: return "sizes query";
        case Call::Kind::Method: return "method call";
        case Call::Kind::CommandLine: return "command-line sizes query";
        case Call::Kind::Mex: return "raw call";
        case Call::Kind::ForeignRecord: return "method call on no record";
        case Call::Kind::Terminate: return "terminate";
    }
    return "?";
}

// Aborts rather than returning, so that the fuzzer, and the replay tool, treat a broken rule as a
// crash. The flag is a double and is printed with %g as given.
[[noreturn]] void fail(const Deliverable& d, size_t index, const Call& c, const char* what) {
    std::fprintf(stderr, "==zevk-fuzz== %s, call %zu (%s, flag %g): %s\n", d.name().c_str(), index,
                 kindName(c.kind), c.flag, what);
    std::abort();
}

// The error status must be one of the deliverable's own constant texts.
bool inDeliverable(const Deliverable& d, const void* p) {
    // Compares the load base of the object holding the deliverable's entry point with the base of
    // the object holding p. If either lookup fails, as for heap or stack memory, the answer is
    // false and the caller fails the call.
    Dl_info self{}, owner{};
    if (!dladdr(reinterpret_cast<void*>(d.entry()), &self) || !dladdr(p, &owner)) return false;
    return self.dli_fbase == owner.dli_fbase;
}

// `record` is the host's record of the call, null for calls on none; `live`
// says the record was sized and not terminated since, so that what the block
// keeps for the host must still be there.
void checkCall(const Deliverable& d, size_t index, const Call& c, const CallResult& r, Record* record,
               bool live) {
    // The host counts mxFree calls on pointers it did not allocate during this call. A nonzero
    // count fails the call at once.
    if (r.foreignFrees != 0) fail(d, index, c, "mxFree of memory the call never handed out");
    // Soft problems are the only printed lines, and each says so.
    for (size_t at = 0; at < r.printed.size();) {
        // Each line must begin with "Error: " and end in a newline. For example, "Error: a\nok\n"
        // fails on its second line. A missing newline aborts before at = npos + 1 could wrap
        // around.
        const size_t end = r.printed.find('\n', at);
        if (r.printed.compare(at, 7, "Error: ") != 0) fail(d, index, c, "printed line without \"Error: \"");
        if (end == std::string::npos) fail(d, index, c, "printed line without its newline");
        at = end + 1;
    }
    // Checked only when the call returned a sizes vector. It must have kNumSizes entries, hold the
    // record version, and carry the glue's option bit.
    if (auto sizes = r.sizes()) {
        if (sizes->size() != static_cast<size_t>(kNumSizes)) fail(d, index, c, "sizes vector of the wrong length");
        if ((*sizes)[SZ_RECORD_VERSION] != kRecordVersion) fail(d, index, c, "sizes vector without the version");
        if (!(static_cast<uint32_t>((*sizes)[SZ_OPTIONS]) & SS_OPTION_GLUE_BIT))
            fail(d, index, c, "sizes vector without option bit 0x2000");
    }
    // Command-line and foreign-target calls pass no record, so only the printed text and sizes are
    // checked for them.
    if (!record) return;
    const SimStruct* S = record->raw();
    if (S->errorStatus) {
        if (!inDeliverable(d, S->errorStatus)) fail(d, index, c, "error status is not a constant text");
        if (std::strlen(S->errorStatus) == 0) fail(d, index, c, "empty error status");
    }
#if ZEVK_FUZZ_ASAN
    // Once terminated or never sized, the block may have released these, so nothing is required of
    // them.
    if (!live) return;
    // What the host may read until terminate: work-vector names, user data.
    if (S->dwork) {
        // Walks as many work vectors as the sizes entry claims and skips null names. A poisoned
        // first byte means the name was freed. The strlen makes AddressSanitizer report if the
        // text runs on into freed memory.
        for (int32_t i = 0; i < S->sizes[SZ_NUM_DWORK]; ++i) {
            const char* name = S->dwork[i].name;
            if (!name) continue;
            if (__asan_region_is_poisoned(const_cast<char*>(name), 1)) fail(d, index, c, "work-vector name freed");
            volatile size_t length = std::strlen(name);  // the whole text must be readable
            (void)length;
        }
    }
    if (S->userData && __asan_region_is_poisoned(S->userData, 1)) fail(d, index, c, "user data freed");
#else
    (void)live;
#endif
}

// The flag a method call reads from its fourth right-hand argument.
int32_t flagOf(const mxArray* a) {
    // Returns -1 for sparse, empty, or non-numeric, non-char and non-logical arrays. Otherwise it
    // returns the first element truncated to int32, so a two-element [3 9] gives flag 3.
    if (a->sparse || !(host::isNumericClass(a->classId) || a->classId == mxCHAR_CLASS ||
                       a->classId == mxLOGICAL_CLASS) || host::numel(a) == 0) {
        return -1;
    }
    return truncToInt32(host::getElement(a, 0));
}

// The record-pointer argument a caller forged.
ArrayPtr forgedArgument(const ForgedPointer& p, Record& record, std::vector<uint64_t>& junk) {
    // Absolute joins two 32-bit words. Record is an offset from the host's record. Junk wraps the
    // offset into the junk buffer: with 4 words (32 bytes), offset 40 lands at byte 8.
    uint64_t address = 0;
    switch (p.base) {
        case ForgedPointer::Base::Absolute:
            address = (static_cast<uint64_t>(static_cast<uint32_t>(p.high)) << 32) | static_cast<uint32_t>(p.low);
            break;
        case ForgedPointer::Base::Record:
            address = reinterpret_cast<uintptr_t>(record.raw()) + static_cast<uint64_t>(p.offset);
            break;
        case ForgedPointer::Base::Junk: {
            const size_t bytes = junk.size() * sizeof(uint64_t);
            address = reinterpret_cast<uintptr_t>(junk.data()) + static_cast<uint64_t>(p.offset) % bytes;
            break;
        }
    }
    // The pointer rows of this build's record-pointer argument, then the version.
    const double version = p.exactVersion ? static_cast<double>(kRecordVersion) : p.version;
    // Each half of the address is reinterpreted as a signed 32-bit value before it becomes a
    // double. For example, address 0x180000000 gives low -2147483648 and high 1.
    const double low = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(address)));
    const double high = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(address >> 32)));
    const std::vector<double> values =
        kRecordPointerRows == 3 ? std::vector<double>{low, high, version} : std::vector<double>{low, version};
    // The array takes the forged class and shape, and the row values repeat cyclically. With three
    // pointer rows, a 3x2 array holds low, high, version, low, high, version.
    ArrayPtr a = host::makeArray(p.classId, {p.rows, p.cols});
    for (size_t i = 0; i < host::numel(a.get()); ++i) host::setElement(a.get(), i, values[i % values.size()]);
    return a;
}

}  // namespace

void runSession(const Deliverable& d, Session& s) {
    // Parameters are moved into the record, which is why the session is taken by non-const
    // reference.
    std::vector<uint64_t> junk = junkBuffer(s.junk);
    auto record = std::make_unique<Record>(d, std::move(s.params), s.options);
    const auto& params = record->params();
    // Parameter indices wrap modulo the count. With no parameters this yields null, which the
    // callers replace with an empty array.
    auto param = [&](size_t k) -> const mxArray* { return params.empty() ? nullptr : params[k % params.size()].get(); };

    bool live = false;
    for (size_t index = 0; index < s.calls.size(); ++index) {
        Call& c = s.calls[index];
        // Holds arrays made for this call, so that they outlive the call and its check.
        std::vector<ArrayPtr> owned;
        switch (c.kind) {
            case Call::Kind::Sizes: {
                CallResult r = record->sizesQuery();
                // Sticky: a later sizes query that returns nothing does not clear liveness.
                live = live || r.sizes().has_value();
                checkCall(d, index, c, r, record.get(), live);
                break;
            }
            case Call::Kind::Terminate:
                // Cleared before the check, because terminate may release what the block kept for
                // the host.
                live = false;
                checkCall(d, index, c, record->method(FLAG_TERMINATE), record.get(), live);
                break;
            case Call::Kind::Method: {
                DimsInfo_T dims{c.dims.width, c.dims.numDims, nullptr, nullptr};
                // When sizes is empty but not marked null, the block still gets a non-null
                // pointer, to a single 1.
                int32_t none = 1;  // a non-null pointer for a claim of no sizes
                if (!c.dims.sizesNull) dims.dims = c.dims.sizes.empty() ? &none : c.dims.sizes.data();
                CallResult r = record->method(c.flag, c.port, c.value, c.dims.present ? &dims : nullptr,
                                              c.sampleTime, c.offsetTime);
                // Truncated the way the glue reads the flag, so 9.7 counts as terminate when
                // FLAG_TERMINATE is 9.
                if (truncToInt32(c.flag) == FLAG_TERMINATE) live = false;
                checkCall(d, index, c, r, record.get(), live);
                break;
            }
            case Call::Kind::CommandLine: {
                std::vector<const mxArray*> args;
                for (auto& item : c.rhs) {
                    const mxArray* a = item.kind == RhsItem::Kind::Array ? item.array.get() : param(item.param);
                    if (!a) {
                        owned.push_back(host::makeEmpty());
                        a = owned.back().get();
                    }
                    args.push_back(a);
                }
                // A command-line query has no host record, so only the record-free checks apply.
                checkCall(d, index, c, host::commandLineSizes(d, args, c.nlhs), nullptr, false);
                break;
            }
            case Call::Kind::Mex: {
                std::vector<const mxArray*> args;
                for (auto& item : c.rhs) {
                    const mxArray* a = nullptr;  // null: this record's pointer argument
                    switch (item.kind) {
                        case RhsItem::Kind::RecordPointer: break;
                        case RhsItem::Kind::Forged:
                            owned.push_back(forgedArgument(item.forged, *record, junk));
                            a = owned.back().get();
                            break;
                        case RhsItem::Kind::Param: a = param(item.param); break;
                        case RhsItem::Kind::Array: a = item.array.get(); break;
                    }
                    // A Param item with no parameters to draw from becomes an empty array. The
                    // RecordPointer slot stays null.
                    if (!a && item.kind != RhsItem::Kind::RecordPointer) {
                        owned.push_back(host::makeEmpty());
                        a = owned.back().get();
                    }
                    args.push_back(a);
                }
                CallResult r = record->mex(c.nlhs, args);
                // A nonnegative nlhs reaches the glue's sizes query. Only when slot 1 is the
                // record's own pointer and sizes came back has this record been sized.
                if (c.nlhs >= 0 && args.size() > 1 && !args[1] && r.sizes()) live = true;
                // A negative nlhs is a method call, and the glue reads its flag from the fourth
                // argument, as flagOf does here.
                if (c.nlhs < 0 && args.size() > 3 && args[3] && flagOf(args[3]) == FLAG_TERMINATE) live = false;
                checkCall(d, index, c, r, record.get(), live);
                break;
            }
            case Call::Kind::ForeignRecord: {
                // The chosen target goes into plhs[1], where the glue's method call looks for its
                // record.
                void* target = nullptr;
                switch (c.target) {
                    case Call::Target::Null:
                    case Call::Target::NoLeftHandSide: break;
                    case Call::Target::Junk:
                        // The offset wraps into the junk buffer's bytes, so the target always lies
                        // inside it.
                        target = reinterpret_cast<char*>(junk.data()) +
                                 static_cast<size_t>(c.targetOffset) % (junk.size() * sizeof(uint64_t));
                        break;
                    case Call::Target::RecordOffset:
                        target = reinterpret_cast<void*>(static_cast<uintptr_t>(
                            reinterpret_cast<uintptr_t>(record->raw()) + static_cast<uint64_t>(c.targetOffset)));
                        break;
                    case Call::Target::Absolute:
                        target = reinterpret_cast<void*>(static_cast<uintptr_t>(
                            (static_cast<uint64_t>(static_cast<uint32_t>(c.targetHigh)) << 32) |
                            static_cast<uint32_t>(c.targetLow)));
                        break;
                }
                // Four right-hand arguments, with the flag scalar fourth, as a method call
                // expects. NoLeftHandSide passes a null plhs instead of the array.
                ArrayPtr empty = host::makeEmpty();
                ArrayPtr flag = host::makeScalar(c.flag);
                const mxArray* rhs[4] = {empty.get(), empty.get(), empty.get(), flag.get()};
                mxArray* lhs[2] = {nullptr, static_cast<mxArray*>(target)};
                const bool noLhs = c.target == Call::Target::NoLeftHandSide;
                // Calls the entry point directly with nlhs -1, bypassing the Record, so no record
                // is checked.
                checkCall(d, index, c, host::invokeMex(d.entry(), -1, noLhs ? nullptr : lhs, 4, rhs), nullptr, false);
                break;
            }
        }
    }
    // The record goes away here; the host terminates it if it was sized.
}

}  // namespace zevk::fuzz
