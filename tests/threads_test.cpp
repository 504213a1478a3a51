// Several models compiled at once: eight threads drive records of several
// blocks through our host, each thread its own records, and every thread
// must see exactly what one thread alone sees. The ThreadSanitizer stage of
// the test suite runs this program to find any state the deliverables or
// the host share between calls.
#include <pthread.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support.h"

namespace zevk::test {
namespace {

struct Dialog {
    const char* block;
    std::vector<std::string_view> params;
};

const std::vector<Dialog>& dialogs() {
    static const std::vector<Dialog> all = {
        {"ZEVK_Lcd_Output",
         {"[0 100]", "[5 100]", "[2 3 4 0 0 0 0 0 0 0 -1 0 0 0 0 0 0 0 0 0]", "[2 3 4 0 0 0 0 0 0 0 1 2 0 0 0 0 0 0 0 0]",
          "{'BusA'}", "0.01", "3"}},
        {"ZEVK_PWM_HighSpeed", {"0.01", "[0 1]", "5", "[1 1]", "1", "[7 5 0]", "[1 4 0]", "3"}},
        {"ZEVK_TCC_PWM", {"[0 -1 100]", "[5 100]", "[1 1 1]", "1", "{'BusA'}", "0.01", "3"}},
        {"ZEVK_UART_Rx", {"0.01", "1", "-1", "2"}},
        {"ZEVK_Interrupt", {"0", "0", "0", "0", "32", "1", "2", "1e-6", "3"}},
        {"ZEVK_IC", {"0.01", "[3 5]", "7", "3"}},
    };
    return all;
}

// One block's session as a model compile makes it, with a command-line
// query in the middle, as text.
std::string session(const Dialog& d) {
    HostOptions options;
    options.busTypes["BusA"] = 20;
    std::vector<ArrayPtr> params;
    for (auto text : d.params) params.push_back(lit(text));
    Record record(block(d.block), std::move(params), options);
    json steps = json::array();
    auto step = [&](const CallResult& r) { steps.push_back({callToJson(r), record.toJson()}); };
    step(record.sizesQuery());
    step(record.method(101));
    step(record.method(113, 1, 3));
    int32_t sizes[2] = {2, 3};
    const DimsInfo_T dims = {6, 2, sizes, nullptr};
    step(record.method(126, 0, 0, &dims));
    step(host::commandLineSizes(block(d.block), {}));
    step(record.method(131));
    step(record.method(132));
    step(record.method(107));
    return steps.dump();
}

TEST(Threads, EightThreadsSeeWhatOneThreadSees) {
    std::vector<std::string> expected;
    for (const auto& d : dialogs()) expected.push_back(session(d));

    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Each thread starts at another block, so that different
                // blocks and the same block both run at the same time.
                for (size_t k = 0; k < dialogs().size(); ++k) {
                    const size_t i = (k + static_cast<size_t>(t)) % dialogs().size();
                    if (session(dialogs()[i]) != expected[i]) ++mismatches[static_cast<size_t>(t)];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

// A thread may still call the host while it ends, after the host's own
// state for that thread may already be gone: from the destructor of a
// thread_local object made before that state (the C++ runtime destroys it
// later), and from a thread storage key made after the host's (released
// later). Each such call must see what any other call sees, and leave
// nothing behind (the sanitizer builds check for leaks and stale state).
struct CallAtExit {
    std::function<void()> call;
    ~CallAtExit() {
        if (call) call();
    }
};

void callFromKeyRelease(void* call) {
    auto* f = static_cast<std::function<void()>*>(call);
    (*f)();
    delete f;
}

TEST(Threads, CallsFromAThreadLocalDestructor) {
#if defined(_WIN32)
    // MinGW's emulated thread_local storage may be freed before the
    // destructors of the objects in it run, so this test's own object
    // cannot outlive the thread's storage there.
    GTEST_SKIP() << "thread_local destructors run after their storage is freed under MinGW";
#else
    const std::string expected = session(dialogs()[0]);
    std::string seen;
    std::thread([&] {
        thread_local CallAtExit atExit;
        atExit.call = [&] { seen = session(dialogs()[0]); };
        session(dialogs()[1]);
    }).join();
    EXPECT_EQ(seen, expected);
#endif
}

TEST(Threads, CallsFromAThreadStorageRelease) {
    const std::string expected = session(dialogs()[0]);
    std::string seen;
    std::thread([&] {
        session(dialogs()[1]);
        pthread_key_t key;
        ASSERT_EQ(pthread_key_create(&key, callFromKeyRelease), 0);
        pthread_setspecific(key, new std::function<void()>([&] { seen = session(dialogs()[0]); }));
    }).join();
    EXPECT_EQ(seen, expected);
}

// Threads that end while others are still calling.
TEST(Threads, ThreadsEndWhileOthersCall) {
    const std::string expected = session(dialogs()[2]);
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round <= t * 4; ++round) {
                if (session(dialogs()[2]) != expected) ++mismatches[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace zevk::test
