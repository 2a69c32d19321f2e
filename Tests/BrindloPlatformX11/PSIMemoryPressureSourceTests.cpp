// The PSI pressure source sets its trigger where the kernel allows and is inert elsewhere.
#include "BrindloPlatformX11/PSIMemoryPressureSource.hpp"

#include <QFile>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

TEST(PSIMemoryPressureSourceTest, WithoutPressureInformationItStaysInert) {
    PSIMemoryPressureSource source(QStringLiteral("/nonexistent/pressure/memory"));
    EXPECT_FALSE(source.isActive());
    int calls = 0;
    source.setHandler([&] { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(PSIMemoryPressureSourceTest, ARegularFileTakesNoTrigger) {
    // A plain file accepts the write but is no trigger; it must not be mistaken for one.
    PSIMemoryPressureSource source(QStringLiteral("/proc/self/status"));
    EXPECT_FALSE(source.isActive());
}

} // namespace
} // namespace brindlo
