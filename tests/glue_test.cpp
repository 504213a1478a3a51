// The entry point as a host and a command-line caller meet it: argument
// checks, the record-pointer argument, the flag table and the shared
// sample-time method, through the deliverables of the simplest blocks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "tests/support.h"

namespace zevk::test {
namespace {

// The exact texts the entry point stores in errorStatus; every check compares whole strings, so a
// change in wording or spacing fails each row that uses one of them.
const char kInvalidFlag[] = "Invalid flag encountered in simulink";
const char kVarHit[] =
    "To have a variable sample time, you must define MDL_GET_TIME_OF_NEXT_VAR_HIT and add a mdlGetTimeOfNextVarHit "
    "routine";
const char kZeroCrossing[] =
    "To have nonsampled zero crossings, you must define MDL_ZERO_CROSSINGS and have a mdlZeroCrossings routine";

// Builds the message for a method a block does not have, e.g. unexpected("mdlRTW") gives
// "Unexpected call to mdlRTW".
std::string unexpected(const char* method) { return std::string("Unexpected call to ") + method; }

// --- flag table ---------------------------------------------------------------

struct FlagRow {
    // Each row is compared through errorStatus.value_or(""), so an empty string in either column
    // means the call must report no error at all.
    double flag;
    std::string reset;   // ZEVK_Reset: update, input type and default type methods
    std::string config;  // ZEVK_Master and the other configuration-only blocks
};

// Returns a fresh table on each call: the listed codes first, then the methods shared by both
// kinds of block, then the codes that must be rejected. The rows show how a fractional flag is
// read: 101.9 answers as 101 does, while 100.9 falls to 100, which has no row and is invalid.
std::vector<FlagRow> flagTable() {
    // Code 105 is the one place the columns differ without an error in both: the reset block
    // answers it, and the configuration-only blocks treat it as an invalid flag.
    std::vector<FlagRow> rows = {
        {101, "", ""},
        {101.9, "", ""},
        {103, kVarHit, kVarHit},
        {104, "", ""},
        {105, "", kInvalidFlag},
        {107, "", ""},
        {108, kZeroCrossing, kZeroCrossing},
        {113, "", ""},
        {119, "", ""},
        {132, "", ""},
        {144, "Unexpected call to mdlGetSimState (MDL_SIM_STATE not defined)",
         "Unexpected call to mdlGetSimState (MDL_SIM_STATE not defined)"},
        {145, "Unexpected call to mdlSetSimState (MDL_SIM_STATE not defined)",
         "Unexpected call to mdlSetSimState (MDL_SIM_STATE not defined)"},
    };
    // Methods neither kind of block has: the same text on both.
    for (const auto& [flag, method] : std::initializer_list<std::pair<double, const char*>>{
             {111.0, "mdlSetWorkWidths"},
             {112.0, "mdlCheckParameters"},
             {114.0, "mdlSetOutputPortDataType"},
             {115.0, "mdlSetInputPortWidth"},
             {116.0, "mdlSetOutputPortWidth"},
             {120.0, "mdlSetInputPortComplexSignal"},
             {121.0, "mdlSetOutputPortComplexSignal"},
             {122.0, "mdlSetInputPortSampleTime"},
             {123.0, "mdlSetOutputPortSampleTime"},
             {126.0, "mdlSetInputPortDimensionInfo"},
             {127.0, "mdlSetOutputPortDimensionInfo"},
             {128.0, "mdlSetInputPortFrameData"},
             {131.0, "mdlSetDefaultPortDimensionInfo"},
             {133.0, "mdlSetDefaultPortComplexSignals"},
             {142.0, "mdlInitializePropagationPass"}}) {
        // Both columns hold the same text because neither kind of block installs these methods.
        rows.push_back({flag, unexpected(method), unexpected(method)});
    }
    // Codes without a row, fractions below a row, and values far outside.
    for (double flag : {0.0, 100.9, -3.0, 102.0, 106.0, 109.0, 110.0, 117.0, 118.0, 124.0, 125.0, 129.0, 130.0,
                        134.0, 137.0, 141.0, 143.0, 146.0, 1e10, -1e300, double(NAN), double(INFINITY)}) {
        // This includes NaN, the infinities and 1e10. Each must give the invalid-flag text rather
        // than turning into some code that has a row.
        rows.push_back({flag, kInvalidFlag, kInvalidFlag});
    }
    return rows;
}

// Only ZEVK_Reset takes the single sample-time parameter and is checked against the reset column.
// Every row gets a newly sized record, so state left by one flag cannot affect the next. mexError
// must stay empty because a method call reports through errorStatus only.
TEST(FlagTable, EveryRowForEachKindOfMethodTable) {
    for (const char* name : {"ZEVK_Reset", "ZEVK_Master", "ZEVK_Lcd_Config", "ZEVK_TIMER_PIL_Profiling",
                             "ZEVK_EmptySFunction"}) {
        const bool reset = std::strcmp(name, "ZEVK_Reset") == 0;
        for (const FlagRow& row : flagTable()) {
            auto s = sized(name, reset ? std::initializer_list<std::string_view>{"0.01"}
                                       : std::initializer_list<std::string_view>{});
            CallResult r = s->method(row.flag);
            const std::string& expected = reset ? row.reset : row.config;
            EXPECT_EQ(r.errorStatus.value_or(""), expected) << name << " flag " << row.flag;
            EXPECT_FALSE(r.mexError) << name << " flag " << row.flag;
        }
    }
}

// Before any sizes query, the reset block's update, data-type and mdlRTW codes reach stubs that
// report unexpected calls. The sized record in the table answers the same codes without error.
// Codes 101, 104 and 107 succeed either way.
TEST(FlagTable, RecordThatNeverHadASizesQuery) {
    Record record(block("ZEVK_Reset"), lits({"0.01"}));
    EXPECT_EQ(record.method(105).errorStatus.value_or(""), "Unexpected call to mdlUpdate");
    EXPECT_EQ(record.method(113).errorStatus.value_or(""), unexpected("mdlSetInputPortDataType"));
    EXPECT_EQ(record.method(132).errorStatus.value_or(""), unexpected("mdlSetDefaultPortDataTypes"));
    EXPECT_EQ(record.method(119).errorStatus.value_or(""), unexpected("mdlRTW"));
    EXPECT_EQ(record.method(103).errorStatus.value_or(""), kVarHit);
    EXPECT_EQ(record.method(144).errorStatus.value_or(""),
              "Unexpected call to mdlGetSimState (MDL_SIM_STATE not defined)");
    for (double flag : {101.0, 104.0, 107.0}) EXPECT_FALSE(record.method(flag).errorStatus) << flag;

    // An unsized configuration-only block still rejects 105 as an invalid flag, not as an
    // unexpected call.
    Record config(block("ZEVK_Master"), {});
    EXPECT_EQ(config.method(105).errorStatus.value_or(""), kInvalidFlag);
}

// The "methods" list is what sizing installs. mdlUpdate appears only for the reset block, which
// matches the table's 105 row. The var-hit and zero-crossing entries are installed for both kinds
// of block even though they only report errors.
TEST(FlagTable, InstalledMethodsAndStubs) {
    auto reset = sized("ZEVK_Reset", {"0.01"});
    EXPECT_EQ(reset.state()["methods"],
              json({"mdlInitializeSizes", "mdlInitializeSampleTimes", "mdlOutputs", "mdlUpdate", "mdlTerminate",
                    "mdlRTW", "mdlGetTimeOfNextVarHit", "mdlZeroCrossings", "mdlSetInputPortDataType",
                    "mdlSetDefaultPortDataTypes"}));
    EXPECT_FALSE(reset.state()["dimensionMethods"]);
    // A host calling the stub entries directly gets their messages.
    SimStruct* S = reset->raw();
    // These calls go through the installed function pointers and bypass flag dispatch, so the
    // stubs themselves must set errorStatus.
    S->methods.mdlGetTimeOfNextVarHit(S);
    EXPECT_STREQ(S->errorStatus, kVarHit);
    S->methods.mdlZeroCrossings(S);
    EXPECT_STREQ(S->errorStatus, kZeroCrossing);

    auto config = sized("ZEVK_Master", {"1", "2", "3"});
    EXPECT_EQ(config.state()["methods"],
              json({"mdlInitializeSizes", "mdlInitializeSampleTimes", "mdlOutputs", "mdlTerminate", "mdlRTW",
                    "mdlGetTimeOfNextVarHit", "mdlZeroCrossings", "mdlSetInputPortDataType",
                    "mdlSetDefaultPortDataTypes"}));
}

TEST(FlagTable, MethodCallArgumentsAreNotChecked) {
    // A method call reads only the first element of the fourth argument, of
    // whatever class or shape it is.
    auto s = sized("ZEVK_Reset", {"0.01"});
    for (const char* flag : {"[144 1 2]", "int32(144)", "single(144.5)", "uint8([144; 7])"}) {
        auto arg = lit(flag);
        // A left-hand count of -1 makes this a method call. Here single(144.5) truncates to 144,
        // and only the first element of each matrix counts.
        CallResult r = s->mex(-1, {lit("[]").get(), lit("[]").get(), lit("[]").get(), arg.get()});
        EXPECT_EQ(r.errorStatus.value_or(""), "Unexpected call to mdlGetSimState (MDL_SIM_STATE not defined)")
            << flag;
    }
    // A cell array has no numeric first element, so it reads as an invalid flag instead of raising
    // an argument error.
    CallResult r = s->mex(-1, {lit("[]").get(), lit("[]").get(), lit("[]").get(), lit("{}").get()});
    EXPECT_EQ(r.errorStatus.value_or(""), kInvalidFlag);
    // With a single right-hand argument there is no flag at all. Even then the result is the
    // invalid-flag status, not an argument-count error.
    r = s->mex(-1, {lit("[]").get()});
    EXPECT_EQ(r.errorStatus.value_or(""), kInvalidFlag);
}

// --- sizes query: argument checks -------------------------------------------

const char kCallName[] = "MEX level2 S-function \"ZEVK_Reset\"";

// Substitutes kCallName for the single %s. snprintf truncates at 512 bytes, which is ample for
// these patterns.
std::string withCallName(const char* format) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, kCallName);
    return buf;
}

// nlhs is the number of left-hand results the caller asks for.
struct ArgumentCase {
    int nlhs;
    std::vector<std::string> rhs;  // "record" is the host's pointer argument
    std::string message;           // empty: no error
};

// The cases fix the order of the checks. The right-hand count comes first ({3, {"[]"}} is reported
// as too few), then the left-hand count ({2, ... "0.5"} is reported as too many, not as
// non-integer), then whether the flag is an integer, then whether its code is valid. 2^31 counts
// as non-integer, while -2^31 and 1 are integers with no valid code. -0, int8(0) and single(0) all
// select the sizes query.
TEST(SizesQuery, ArgumentChecksInTheirOrder) {
    const std::string tooFew = withCallName("%s must be called with at least 4 right hand arguments");
    const std::string tooMany = withCallName("%s called with too many left hand arguments");
    const std::string notInteger = withCallName("The 4th right hand argument, FLAG, passed to %s must be an integer");
    const std::string badFlag = withCallName("Invalid flag passed to %s");
    std::vector<ArgumentCase> cases = {
        {1, {}, tooFew},
        {1, {"[]", "record", "[]"}, tooFew},
        {2, {"[]", "record", "[]", "0"}, tooMany},
        {2, {"[]", "record", "[]", "0.5"}, tooMany},
        {3, {"[]"}, tooFew},
        {0, {"[]", "record", "[]", "0", "0.01"}, ""},
    };
    // One left-hand argument and the flag argument as given.
    const std::pair<std::vector<const char*>, std::string> byFlag[] = {
        {{"0.5", "[0 0]", "[]", "0+0i", "'a'", "{0}", "true", "NaN", "Inf", "2^31"}, notInteger},
        {{"-2^31", "1"}, badFlag},
        {{"-0", "int8(0)", "single(0)"}, ""},
    };
    for (const auto& [flags, message] : byFlag) {
        for (const char* flag : flags) cases.push_back({1, {"[]", "record", "[]", flag}, message});
    }
    for (const auto& c : cases) {
        // Each case uses a new unsized record, so a failed check is never masked by methods left
        // over from an earlier case.
        Record record(block("ZEVK_Reset"), lits({"0.01"}));
        std::vector<ArrayPtr> owned;
        std::vector<const mxArray*> rhs;
        for (const auto& a : c.rhs) {
            if (a == "record") {
                // A null slot is how these tests pass the record's own pointer argument, as in the
                // final call of the pointer test.
                rhs.push_back(nullptr);
            } else {
                owned.push_back(lit(a));
                rhs.push_back(owned.back().get());
            }
        }
        CallResult r = record.mex(c.nlhs, rhs);
        EXPECT_EQ(r.mexError.value_or(""), c.message) << c.nlhs << " " << json(c.rhs).dump();
        // A failed check must leave no outputs and no recorded host operation.
        if (!c.message.empty()) {
            EXPECT_TRUE(r.outputs.empty());
            EXPECT_TRUE(r.ops.empty()) << "nothing runs after a failed check";
        } else {
            // A successful sizes query returns the full sizes vector of 40 entries.
            ASSERT_TRUE(r.sizes());
            EXPECT_EQ(r.sizes()->size(), 40u);
        }
    }
}

// The model name differs from the source name only in the case of one letter and is still refused,
// so the comparison is case-sensitive. The empty method list shows that registration never
// started.
TEST(SizesQuery, NameMismatchIsRefusedWithFullNames) {
    HostOptions options;
    options.modelName = "ZEVK_reset";
    auto s = sized("ZEVK_Reset", {"0.01"}, options);
    EXPECT_EQ(s.sizes.mexError.value_or(""),
              "S-function name mismatch. Name in source is \"#define S_FUNCTION_NAME ZEVK_Reset\", whereas name of "
              "the S-function MEX file is \"ZEVK_reset\". The source needs to be updated");
    EXPECT_TRUE(s.state()["methods"].empty()) << "no method is installed";

    // A model name far longer than the message buffer is reported whole.
    options.modelName = std::string(5000, 'm');
    auto longName = sized("ZEVK_Reset", {"0.01"}, options);
    ASSERT_TRUE(longName.sizes.mexError);
    EXPECT_NE(longName.sizes.mexError->find(*options.modelName + "\". The source needs to be updated"),
              std::string::npos);
}

// The expected values here, 8480229 and 0x2000, are the same ones the command-line test expects at
// entries 19 and 23.
TEST(SizesQuery, HostRecordGetsVersionMethodsAndGlueBit) {
    auto s = sized("ZEVK_Reset", {"0.01"});
    ASSERT_FALSE(s.sizes.mexError);
    auto v = *s.sizes.sizes();
    EXPECT_EQ(v[SZ_RECORD_VERSION], 8480229);
    EXPECT_EQ(v[SZ_OPTIONS], 0x2000);
    EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x2000) << "the record keeps the glue's bit";
    EXPECT_EQ(v[SZ_NUM_INPUT_PORTS], 1);
    EXPECT_EQ(v[SZ_FLAGS], 0) << "the host's own registration sets no port-count flag";
    // The name check, then the glue's request 280 before anything the block does.
    ASSERT_GE(s.sizes.ops.size(), 3u);
    EXPECT_EQ(s.sizes.ops[0], json({"ssGetModelName"}));
    EXPECT_EQ(s.sizes.ops[1], json({"request", 280, 1, nullptr}));
    EXPECT_EQ(s.sizes.ops[2], json({"ssSetNumSFcnParams", 1}));

    // Neither combination set here matches the default options. With either one, the glue sends no
    // request during sizing.
    for (auto [link, generic] : {std::pair{false, true}, std::pair{true, false}}) {
        HostOptions o;
        o.blockLink = link;
        o.genericFunction = generic;
        auto t = sized("ZEVK_Reset", {"0.01"}, o);
        EXPECT_TRUE(opsNamed(t.sizes, "request").empty()) << link << generic;
    }
}

// The rows [low; high; version] of a 64-bit record-pointer argument.
std::vector<double> pointerRows(uint64_t address, double version) {
    // Each 32-bit half is reinterpreted as signed before becoming a double. For example,
    // 0xFFFFFFFF00000010 gives a low row of 16 and a high row of -1.
    auto low = static_cast<int32_t>(static_cast<uint32_t>(address));
    auto high = static_cast<int32_t>(static_cast<uint32_t>(address >> 32));
    return {double(low), double(high), version};
}

// Any pointer argument that cannot be confirmed as a live record falls back to the standalone
// record. That record still runs the block (one input port, port-count flag 2), while the test's
// own record records no operation and gains no methods.
TEST(SizesQuery, PointerArgumentsThatAreNotALiveRecordSelectTheStandaloneRecord) {
    Record record(block("ZEVK_Reset"), lits({"0.01"}));
    const uintptr_t address = reinterpret_cast<uintptr_t>(record.raw());
    // With more than three rows, resize pads with the version and the third row is then set to 1.
    // Four rows therefore become {low, high, 1, version}. The case built inline after it keeps the
    // version in both of the last two rows.
    auto pointer = [](uint64_t a, double version, size_t rows = 3) {
        std::vector<double> v = pointerRows(a, version);
        v.resize(rows, version);
        if (rows > 3) v[2] = 1;
        return host::makeDouble(v, rows);
    };
    // This buffer is zero-filled and large enough for a record. It is readable, but it lacks the
    // record tag.
    std::vector<char> untagged(sizeof(SimStruct) + 64, 0);
    const std::vector<std::pair<std::string, ArrayPtr>> cases = [&] {
        std::vector<std::pair<std::string, ArrayPtr>> c;
        c.emplace_back("version 8480229.5", pointer(address, 8480229.5));
        c.emplace_back("4 rows", pointer(address, 8480229, 4));
        c.emplace_back("4 rows, the third the version", [&] {
            std::vector<double> v = pointerRows(address, 8480229);
            v.push_back(8480229);
            return host::makeDouble(v, 4);
        }());
        // This is the 32-bit layout: the address is truncated to int32 and paired with a different
        // version value in two rows.
        c.emplace_back("2 rows of the 32-bit build", host::makeDouble({double(int32_t(address)), 5200229}, 2));
        c.emplace_back("null address", pointer(0, 8480229));
        c.emplace_back("unmapped address", pointer(0x10, 8480229));
        c.emplace_back("kernel address", pointer(0xFFFFFFFFFFFFF000ull, 8480229));
        c.emplace_back("misaligned", pointer(address + 1, 8480229));
        c.emplace_back("readable but untagged", pointer(reinterpret_cast<uintptr_t>(untagged.data()), 8480229));
        c.emplace_back("logical rows", lit("[true; false; true]"));
        c.emplace_back("complex", lit("[1; 2; 8480229+1i]"));
        return c;
    }();
    for (const auto& [what, arg] : cases) {
        CallResult r = record.mex(1, {lit("[]").get(), arg.get(), lit("[]").get(), lit("0").get(), lit("0.01").get()});
        ASSERT_TRUE(r.sizes()) << what;
        EXPECT_EQ((*r.sizes())[SZ_NUM_INPUT_PORTS], 1) << what << ": the standalone record ran the block";
        EXPECT_EQ((*r.sizes())[SZ_FLAGS], 2) << what << ": standalone port-count flag";
        EXPECT_TRUE(r.ops.empty()) << what << ": our record was not touched";
        EXPECT_TRUE(record.toJson()["methods"].empty()) << what;
    }
    // The genuine argument reaches the record.
    CallResult r = record.mex(1, {lit("[]").get(), nullptr, lit("[]").get(), lit("0").get()});
    EXPECT_FALSE(r.ops.empty());
    EXPECT_FALSE(record.toJson()["methods"].empty());
}

// The record's pointer argument is copied element by element into an int64 array. Each row fits in
// 32 bits, so no value changes in the copy, and the record is still found.
TEST(SizesQuery, RecordPointerOfOtherNumericClassIsReadByValue) {
    Record record(block("ZEVK_Reset"), lits({"0.01"}));
    auto p = record.pointerArgument();
    auto asInt = host::makeArray(mxINT64_CLASS, {3, 1});
    for (size_t i = 0; i < 3; ++i) host::setElement(asInt.get(), i, host::getElement(p.get(), i));
    CallResult r = record.mex(1, {lit("[]").get(), asInt.get(), lit("[]").get(), lit("0").get()});
    EXPECT_FALSE(r.ops.empty()) << "an int64 pointer argument still names the record";
}

// Two pages, the second unreadable: a record tag at the end of the first
// names a record whose rest cannot be read.
class TagBeforeUnreadablePage {
public:
    // Maps two read-write pages and then revokes all access to the second. If either step fails,
    // base_ is null and ready() is false, so the test stops before touching memory. Finally the
    // record tag is written into the last 8 bytes of the first page.
    TagBeforeUnreadablePage() {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ && !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old)) base_ = nullptr;
#else
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (base_ && mprotect(base_ + page_, page_, PROT_NONE) != 0) base_ = nullptr;
#endif
        if (base_) std::memcpy(tag(), &kRecordTag, sizeof kRecordTag);
    }
    // MEM_RELEASE needs a size of 0 and frees the whole reservation. munmap needs the full
    // two-page length that was mapped.
    ~TagBeforeUnreadablePage() {
        if (!base_) return;
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * page_);
#endif
    }
    // Copying is disabled because a copy would unmap the same pages a second time.
    TagBeforeUnreadablePage(const TagBeforeUnreadablePage&) = delete;
    TagBeforeUnreadablePage& operator=(const TagBeforeUnreadablePage&) = delete;

    bool ready() const { return base_ != nullptr; }
    // Aligned as a record is, with the tag's 8 bytes the last readable ones.
    char* tag() const { return base_ + page_ - sizeof(uint64_t); }

private:
    // base_ is null whenever setup failed; page_ is the platform page size used for both the
    // mapping and tag().
    char* base_ = nullptr;
    size_t page_ = 0;
};

// The static_assert guarantees the tag address, 8 bytes below a page boundary, is aligned for a
// SimStruct, so misalignment cannot be why it is rejected. The glue must find the whole record
// readable, not just the tag.
TEST(SizesQuery, RecordTagBeforeAnUnreadablePageIsNoRecord) {
    static_assert(alignof(SimStruct) <= sizeof(uint64_t));
    TagBeforeUnreadablePage page;
    ASSERT_TRUE(page.ready());
    const uintptr_t address = reinterpret_cast<uintptr_t>(page.tag());
    auto arg = host::makeDouble(pointerRows(address, 8480229), 3);
    Record record(block("ZEVK_Reset"), lits({"0.01"}));
    CallResult r = record.mex(1, {lit("[]").get(), arg.get(), lit("[]").get(), lit("0").get(), lit("0.01").get()});
    ASSERT_TRUE(r.sizes());
    EXPECT_EQ((*r.sizes())[SZ_FLAGS], 2) << "the standalone record answered";
    EXPECT_TRUE(r.ops.empty());

    // A method call on it is ignored: nobody to report to.
    auto empty = lit("[]");
    auto flag = lit("113");
    const mxArray* rhs[] = {empty.get(), empty.get(), empty.get(), flag.get()};
    // For this method call, the tag address is passed in the second left-hand slot, where the
    // record is placed. The call must end with no error and no operations.
    mxArray* lhs[2] = {nullptr, reinterpret_cast<mxArray*>(page.tag())};
    r = host::invokeMex(block("ZEVK_Reset").entry(), -1, lhs, 4, rhs);
    EXPECT_FALSE(r.mexError);
    EXPECT_TRUE(r.ops.empty());
}

// --- the host record across sizes queries -------------------------------------

constexpr size_t kOptions = SZ_OPTIONS;

// The block ZEVK_Interrupt is sized twice, with its sixth parameter set first to 1 and then to 0.
// The second options word, 98 | 0x2000, lacks bits the first word had, so a sizes query replaces
// the stored word instead of OR-ing into it. The glue's 0x2000 bit is present both times.
TEST(HostRecord, SizingAgainReplacesTheOptionsWord) {
    auto params = lits({"0", "0", "0", "0", "32", "1", "1", "0", "1"});
    host::setElement(params[5].get(), 0, 1.0);
    Record record(block("ZEVK_Interrupt"), std::move(params));
    ASSERT_TRUE(record.sizesQuery().sizes());
    EXPECT_EQ(record.toJson()["sizes"][kOptions], 0x10000022u | 0x2000u);

    // params() gives access to the record's own arrays, so editing one here changes what the next
    // sizes query reads.
    host::setElement(record.params()[5].get(), 0, 0.0);
    CallResult again = record.sizesQuery();
    ASSERT_TRUE(again.sizes());
    EXPECT_EQ((*again.sizes())[kOptions], 98u | 0x2000u);
    EXPECT_EQ(record.toJson()["sizes"][kOptions], 98u | 0x2000u);
}

// Every entry is preset to -1 before sizing. Entries 15 to 18 and the options word come back as
// unsigned, so -1 reads as 4294967295. Every other entry the block does not write reads back as
// signed -1.
TEST(HostRecord, EntriesPresetToMinusOneComeBackSignedOrUnsigned) {
    Record record(block("ZEVK_Reset"), lits({"0.01"}));
    for (int i = 0; i < kNumSizes; ++i) record.raw()->sizes[i] = -1;
    CallResult r = record.sizesQuery();
    ASSERT_TRUE(r.sizes());
    const std::vector<double> v = *r.sizes();
    // What the block and the glue write; every other entry keeps the preset.
    const std::map<size_t, double> written = {{SZ_NUM_OUTPUT_PORTS, 0},
                                              {SZ_NUM_INPUT_PORTS, 1},
                                              {SZ_NUM_SAMPLE_TIMES, 1},
                                              {SZ_NUM_SFCN_PARAMS, 1},
                                              {SZ_RECORD_VERSION, 8480229}};
    for (size_t i = 0; i < v.size(); ++i) {
        double expected = (i >= 15 && i <= 18) || i == kOptions ? 4294967295.0 : -1.0;
        if (auto it = written.find(i); it != written.end()) expected = it->second;
        EXPECT_EQ(v[i], expected) << "entry " << i;
    }
}

// --- command-line query and the standalone record -------------------------------

TEST(CommandLine, StandaloneRecord) {
    // Only entries 3, 6, 7 and 31 vary between the cases. Entries 19 and 23 always hold the same
    // version and options values as the host-record test.
    struct Case {
        const char* block;
        std::vector<std::string> params;
        double expectedParams, inputs, sampleTimes, flags;
    };
    const std::vector<Case> cases = {
        {"ZEVK_Reset", {"0.01"}, 1, 1, 1, 2},
        {"ZEVK_Reset", {}, 1, 0, 0, 0},
        {"ZEVK_Reset", {"0.01", "2"}, 1, 0, 0, 0},
        {"ZEVK_Master", {"1", "2", "3"}, 0, 0, 0, 0},
        {"ZEVK_EmptySFunction", {}, 0, 0, 0, 0},
    };
    // Without a record, commandLineSizes uses the standalone record. With the wrong number of
    // parameters (none, or two), ZEVK_Reset still reports its expected count of 1 but declares no
    // port and no sample time, and the flag entry stays 0. The configuration-only blocks leave
    // everything zero except entries 19 and 23.
    for (const auto& c : cases) {
        std::vector<ArrayPtr> params;
        std::vector<const mxArray*> raw;
        for (const auto& p : c.params) {
            params.push_back(lit(p));
            raw.push_back(params.back().get());
        }
        CallResult r = host::commandLineSizes(block(c.block), raw);
        ASSERT_TRUE(r.sizes()) << c.block;
        auto v = *r.sizes();
        ASSERT_EQ(v.size(), 40u);
        for (size_t i = 0; i < v.size(); ++i) {
            double expected = 0;
            if (i == 7) expected = c.expectedParams;
            if (i == 3) expected = c.inputs;
            if (i == 6) expected = c.sampleTimes;
            if (i == 19) expected = 8480229;
            if (i == 23) expected = 0x2000;
            if (i == 31) expected = c.flags;
            EXPECT_EQ(v[i], expected) << c.block << " entry " << i;
        }
    }
}

TEST(CommandLine, NoLeftHandResultStillAnswers) {
    auto p = lit("0.01");
    // A left-hand count of 0 still produces the sizes vector.
    CallResult r = host::commandLineSizes(block("ZEVK_Reset"), {p.get()}, 0);
    ASSERT_TRUE(r.sizes());
    EXPECT_EQ((*r.sizes())[SZ_NUM_INPUT_PORTS], 1);
}

// The standalone record holds no more ports than our host: a longer list is
// refused at its port count, as a negative count is, and the block stops
// there without an error. Up to the limit the ports are made.
TEST(CommandLine, PortCountsAboveTheHostLimitAreRefused) {
    // The list is a 1-by-n int8 array. At n = kMaxPortCount, n input ports are made and the flag
    // entry becomes 2. At one more, the port count is refused, both entries stay 0, and no
    // mexError is raised.
    struct Case {
        const char* block;
        std::vector<std::string> params;  // "LIST" stands for the long list
    };
    const std::vector<Case> cases = {
        {"ZEVK_IC", {"0.01", "LIST", "7", "0"}},
        {"ZEVK_Lcd_Output", {"LIST", "[]", "[]", "[]", "{}", "0.01", "0"}},
    };
    for (const auto& c : cases) {
        for (size_t n : {size_t(kMaxPortCount), size_t(kMaxPortCount) + 1}) {
            std::vector<ArrayPtr> params;
            std::vector<const mxArray*> raw;
            for (const auto& p : c.params) {
                params.push_back(p == "LIST" ? host::makeArray(mxINT8_CLASS, {1, n}) : lit(p));
                raw.push_back(params.back().get());
            }
            CallResult r = host::commandLineSizes(block(c.block), raw);
            ASSERT_TRUE(r.sizes()) << c.block << " " << n;
            const auto v = *r.sizes();
            const bool fits = n <= size_t(kMaxPortCount);
            EXPECT_EQ(v[SZ_NUM_INPUT_PORTS], fits ? double(n) : 0.0) << c.block << " " << n;
            EXPECT_EQ(v[SZ_FLAGS], fits ? 2.0 : 0.0) << c.block << " " << n;
            EXPECT_FALSE(r.mexError) << c.block;
        }
    }
}

// --- shared sample-time method -----------------------------------------------

TEST(SampleTime, SharedMethodOnParameterZero) {
    // Flag 101 runs the shared sample-time method on parameter zero. A scalar leaves the offset
    // null, and extra elements raise kTooMany but keep the first two. The matrix [1 2; 3 4] is
    // read in column order, giving 1 and 3. An int16 argument is read by value. An empty array or
    // a cell array yields no sample time and no error.
    const char* kTooMany =
        "Sample Time vector has more than two parameters. First scalar is sample time, Second scalar is Offset "
        "(default 0)";
    struct Case {
        const char* param;
        json times;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"0.01", json::array({json::array({0.01, nullptr})}), ""},
        {"[0.01 0.005]", json::array({json::array({0.01, 0.005})}), ""},
        {"[0.01 0.005 7]", json::array({json::array({0.01, 0.005})}), kTooMany},
        {"[]", json::array(), ""},
        {"-1", json::array({json::array({-1, nullptr})}), ""},
        {"[1 2; 3 4]", json::array({json::array({1, 3})}), kTooMany},
        {"int16([5 1])", json::array({json::array({5, 1})}), ""},
        {"{0.01}", json::array(), ""},
    };
    for (const auto& c : cases) {
        auto s = sized("ZEVK_Reset", {c.param});
        CallResult r = s->method(101);
        EXPECT_EQ(r.errorStatus.value_or(""), c.error) << c.param;
        EXPECT_EQ(s.state()["sampleTimes"], c.times) << c.param;
    }
}

// --- the reset and configuration-only blocks ----------------------------------

TEST(ResetBlock, DeclaresADynamicSinkAndSettlesAnyType) {
    // A width and data type of -1 leave the single input dynamic. The block declares no outputs
    // and marks parameter 0 as not tunable.
    auto s = sized("ZEVK_Reset", {"0.01"});
    json in = s.input(0);
    EXPECT_EQ(in["width"], -1);
    EXPECT_EQ(in["dtype"], -1);
    EXPECT_EQ(in["feedthrough"], 1);
    EXPECT_TRUE(in["complex"].is_null());
    EXPECT_TRUE(in["optim"].is_null());
    EXPECT_TRUE(s.state()["outputs"].empty());
    EXPECT_EQ(s.state()["notTunable"], json({0}));

    // Flag 113 sets the data type of port 0. Flag 132, the default-types method, then leaves an
    // already settled type untouched. Any port other than 0 is refused, and the type stays
    // unchanged.
    EXPECT_FALSE(s->method(113, 0, 1).errorStatus);
    EXPECT_EQ(s.input(0)["dtype"], 1);
    EXPECT_FALSE(s->method(132).errorStatus);
    EXPECT_EQ(s.input(0)["dtype"], 1) << "a settled type stays";

    for (int port : {1, -1, 1000}) {
        EXPECT_EQ(s->method(113, port, 3).errorStatus.value_or(""), "Invalid call to mdlSetInputPortDataType");
    }
    EXPECT_EQ(s.input(0)["dtype"], 1);

    auto open = sized("ZEVK_Reset", {"0.01"});
    open->method(132);
    EXPECT_EQ(open.input(0)["dtype"], 8) << "boolean when nothing settled the type";
    // Registered bus types are taken as any other id.
    EXPECT_FALSE(open->method(113, 0, 42).errorStatus);
    EXPECT_EQ(open.input(0)["dtype"], 42);
}

// When the host refuses the input-port count, the block stops before the input width and the
// sample times. When it refuses the output-port count, the input width is already set, so inputs
// are described first, but sizing still stops before the sample times.
TEST(ResetBlock, RefusedPortCountsStopTheDescription) {
    HostOptions in;
    in.refuseInputPorts = true;
    auto a = sized("ZEVK_Reset", {"0.01"}, in);
    EXPECT_TRUE(opsNamed(a.sizes, "ssSetNumSampleTimes").empty());
    EXPECT_TRUE(opsNamed(a.sizes, "ssSetInputPortWidth").empty());

    HostOptions out;
    out.refuseOutputPorts = true;
    auto b = sized("ZEVK_Reset", {"0.01"}, out);
    EXPECT_EQ(b.input(0)["width"], -1);
    EXPECT_TRUE(opsNamed(b.sizes, "ssSetNumSampleTimes").empty());
}

// Whatever the number and kind of parameters, these blocks raise no error, print nothing and log
// no operation other than the glue's own. Each listed method flag, including the type and mdlRTW
// codes, returns without error and without operations.
TEST(ConfigOnlyBlocks, DeclareNothingWhateverTheyAreGiven) {
    for (const char* name : {"ZEVK_Lcd_Config", "ZEVK_Master", "ZEVK_TIMER_PIL_Profiling", "ZEVK_EmptySFunction"}) {
        for (auto params : {std::vector<std::string>{}, {"1"}, {"1", "[2 3]", "{'x'}"}}) {
            std::vector<ArrayPtr> arrays;
            for (auto& p : params) arrays.push_back(lit(p));
            auto s = sized(name, std::move(arrays));
            EXPECT_FALSE(s.sizes.mexError);
            EXPECT_TRUE(s.sizes.printed.empty());
            json ops = json::array();
            for (auto& op : s.sizes.ops) {
                if (op[0] != "request" && op[0] != "ssGetModelName") ops.push_back(op);  // the glue's own
            }
            EXPECT_TRUE(ops.empty()) << name << ": " << ops.dump();
            for (double flag : {101.0, 104.0, 107.0, 113.0, 119.0, 132.0}) {
                CallResult r = s->method(flag, 0, 3);
                EXPECT_FALSE(r.errorStatus) << name << " flag " << flag;
                EXPECT_TRUE(r.ops.empty()) << name << " flag " << flag << ": " << r.ops.dump();
            }
        }
    }
}

}  // namespace
}  // namespace zevk::test
