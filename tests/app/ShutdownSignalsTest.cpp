#include "app/ShutdownSignals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>

using x47390_application::ShutdownSignals;

// Ctrl+C, a session's end and a closed terminal reach the message loop as a request to end in order; a signal
// the program was started to ignore (nohup, a background job) stays ignored; and the handlers that were there
// come back when the object goes.
TEST(ShutdownSignals, EndingSignalsReachTheLoopUnlessIgnoredAtStart)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        for (const bool ignoredAtStart : {false, true})
        {
            SCOPED_TRACE(std::string(strsignal(signal)) + (ignoredAtStart ? ", ignored at start" : ""));
            struct sigaction before
            {
            };
            before.sa_handler = ignoredAtStart ? SIG_IGN : SIG_DFL;
            sigemptyset(&before.sa_mask);
            struct sigaction saved
            {
            };
            ASSERT_EQ(sigaction(signal, &before, &saved), 0);
            {
                ShutdownSignals signals;
                auto calls = std::make_shared<std::atomic<int>>(0);
                signals.startDelivering([calls] { ++*calls; });
                ASSERT_EQ(raise(signal), 0); // ends the test when nothing handles it
                if (ignoredAtStart)
                {
                    struct sigaction now
                    {
                    };
                    sigaction(signal, nullptr, &now);
                    EXPECT_EQ(now.sa_handler, SIG_IGN);
                }
                else
                {
                    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return *calls > 0; }));
                }
            }
            struct sigaction after
            {
            };
            sigaction(signal, &saved, &after);
            EXPECT_EQ(after.sa_handler, before.sa_handler) << "the earlier handler is back";
        }
    }
}
