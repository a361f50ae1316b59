/*
 * Tests the application singleton chain: the program-name helper, the accessors' errors when no
 * instance exists, and the single TBrindlemoor instance publishing itself and its factories to the
 * global stores until FreeInstance. It also tests the exception hook in GUI mode. A global
 * environment starts the debug log and registers the product classes before any test runs. Tests
 * that create the instance free it at their end, so no instance carries over into another test.
 */
#include "app/UBrindlemoor.h"
#include "core/UConvertGlobalStore.h"
#include "core/UDBConvertGlobalStore.h"
#include "core/UDBGlobalStore.h"
#include "core/UDebugLog.h"
#include "core/UMemoryLogAppender.h"

#include <gtest/gtest.h>

namespace {
struct ProductClasses : ::testing::Environment {
    void SetUp() override {
        InitDebugLog();
        InitProductClasses();
    }
};
[[maybe_unused]] auto* const env = ::testing::AddGlobalTestEnvironment(new ProductClasses);

// Counts CRLF separators plus one: "a\r\nb\r\nc" gives 3, and text with no CRLF gives 1.
size_t LineCount(const std::string& text) {
    size_t n = 1;
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++n;
    return n;
}
}  // namespace

TEST(AppChain, AppNameDropsOnlyLowerCaseExe) {
    EXPECT_EQ(AppNameOf("conv.exe"), "conv");
    EXPECT_EQ(AppNameOf("C:\\Tools\\conv.exe"), "conv");
    // Only a lower-case ".exe" suffix is dropped, while directory parts are stripped for both
    // backslash and slash paths.
    EXPECT_EQ(AppNameOf("CONV.EXE"), "CONV.EXE");
    EXPECT_EQ(AppNameOf("/usr/bin/brindlemoor"), "brindlemoor");
}

TEST(AppChain, AccessorsFailWithoutAnInstance) {
    ASSERT_EQ(AppInstanceOrNull(), nullptr);
    EXPECT_FALSE(IsGUIMode());
    auto message = [](auto fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // Each accessor throws with its own class name in the message instead of returning null;
    // AppInstanceOrNull is the form that does not throw.
    EXPECT_EQ(message([] { AppInstance(); }), "TApp not create.");
    EXPECT_EQ(message([] { ConvertAppInstance(); }), "TConvertApp not create.");
    EXPECT_EQ(message([] { DBConvertAppInstance(); }), "TDBConvertApp not create.");
}

TEST(AppChain, SingleInstanceWithBothSidesPublished) {
    TBrindlemoor& app = TBrindlemoor::Instance();
    EXPECT_EQ(&AppInstance(), &app);
    EXPECT_EQ(&DBConvertAppInstance(), &app);
    EXPECT_EQ(app.SourceDBKind, "DBF");
    EXPECT_EQ(app.DestDBKind, "Oracle");
    EXPECT_EQ(GlobalSourceDBObjects(), app.SourceDBObjects.get());
    EXPECT_EQ(GlobalDestDBObjects(), app.DestDBObjects);
    EXPECT_EQ(GlobalSourceConvertObjects(), app.SourceConvertObjects.get());
    EXPECT_EQ(GlobalDestConvertObjects(), app.DestConvertObjects.get());
    EXPECT_EQ(GlobalSessionObjectFactory(), app.SessionObjectFactory.get());
    EXPECT_TRUE(GlobalUseStandardDateTimeText());
    EXPECT_EQ(app.BatchFileCreator->SourceLogonOption, app.GetSourceLogonOption());
    EXPECT_EQ(app.SessionManager->BatchFileCreator, app.BatchFileCreator.get());

    // A second construction aborts silently and leaves the first as it was.
    EXPECT_THROW(TBrindlemoor second, EAbort);
    EXPECT_EQ(&AppInstance(), &app);
    EXPECT_EQ(&TBrindlemoor::Instance(), &app);

    // Not connected: no database information, three lines of system information.
    EXPECT_EQ(app.GetSourceDBInfo(), "");
    EXPECT_EQ(app.GetDestDBInfo(), "");
    const std::string info = app.GetSystemInfo();
    EXPECT_EQ(LineCount(info), 3u) << info;
    EXPECT_NE(info.find("\r\nSystem Language: "), std::string::npos);
    EXPECT_NE(info.find("\r\nSystem Decimal Separator: "), std::string::npos);

    // FreeInstance clears the global stores as well as the instance; two of the stores are checked
    // here.
    TBrindlemoor::FreeInstance();
    EXPECT_EQ(AppInstanceOrNull(), nullptr);
    EXPECT_EQ(GlobalSourceDBObjects(), nullptr);
    EXPECT_EQ(GlobalSessionObjectFactory(), nullptr);
}

TEST(AppChain, ExceptionHookLogsAndLeavesTheCaptureEmpty) {
    TBrindlemoor& app = TBrindlemoor::Instance();
    AttachErrorCapture();
    // With GUI mode on, HandleException is expected to call the report handler exactly once, write
    // an error line to the debug log and leave nothing in the error capture.
    app.GUIMode = true;
    int shown = 0;
    SetErrorReportHandler([&](const std::string& m, const std::string&) {
        ++shown;
        EXPECT_EQ(m, "menu command failed");
    });
    app.HandleException("menu command failed");
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(HasCapturedErrors());
    EXPECT_NE(GetDebugLog().find("[error]\tmenu command failed"), std::string::npos);
    // The handler, the capture and the GUI flag are reset before the instance is freed, so later
    // tests start from the defaults.
    SetErrorReportHandler(nullptr);
    DetachErrorCapture();
    app.GUIMode = false;
    TBrindlemoor::FreeInstance();
}
