// The rules every backend shares (platform/common/), tested once here rather than in each
// backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/fit_frame.h"
#include "platform/common/gamepad.h"
#include "platform/common/message_pump.h"
#include "platform/common/safe_save.h"
#include "platform/keys.h"

namespace {

using platform::Message;

// What the pump hands out, call by call, until it runs empty or says Quit.
std::vector<std::string> Drain(platform::MessagePump& pump) {
    std::vector<std::string> out;
    // Four calls are enough for any case here, since the longest expected list holds one entry. A
    // pump that keeps handing out paints therefore ends in "never empty" and fails the comparison
    // instead of hanging the test.
    for (int i = 0; i < 4; ++i) {
        // "paint" is recorded by the callback alone, so a message returned without running it
        // leaves no trace in the list.
        const Message m = pump.Next([&out] { out.push_back("paint"); });
        if (m == Message::Empty) return out;
        // A quit has to end the drain, because the pump repeats it and would never come to Empty.
        if (m == Message::Quit) {
            out.push_back("quit");
            return out;
        }
    }
    out.push_back("never empty");
    return out;
}

TEST(MessagePumpTest, TheQuitComesBeforeThePaintAndOnePaintServesManyInvalidates) {
    struct Case {
        const char* fault;
        int invalidates;
        bool quit;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing asked for, yet something handed out", 0, false, {}},
        {"a paint per Invalidate instead of one", 3, false, {"paint"}},
        {"the paint before the quit posted in the same frame", 1, true, {"quit"}},
        {"a quit without a paint lost", 0, true, {"quit"}},
    };
    for (const Case& c : cases) {
        platform::MessagePump pump;
        // The invalidates go in before the quit, so in the third case the quit must overtake a
        // paint that is already waiting.
        for (int i = 0; i < c.invalidates; ++i) pump.Invalidate();
        if (c.quit) pump.PostQuit();
        EXPECT_EQ(Drain(pump), c.expected) << c.fault;
    }
    // The quit stays: a loop that asks again is told again.
    platform::MessagePump pump;
    pump.PostQuit();
    EXPECT_EQ(pump.Next([] {}), Message::Quit);
    EXPECT_EQ(pump.Next([] {}), Message::Quit);
}

TEST(FitFrameTest, TheLargestWholeScaleThatFitsCentred) {
    struct Case {
        const char* fault;
        int32_t areaWidth, areaHeight;
        int32_t scale, left, top;
    };
    // Worked through for 1366 by 768: the frame of 480 by 360 fits twice both ways and covers 960
    // by 720, which leaves 406 and 48 pixels, half of each being 203 and 24. An odd remainder
    // rounds down: 1439 - 960 = 479 gives 239.
    const Case cases[] = {
        {"the window at its own scale", 960, 720, 2, 0, 0},
        {"a screen that is no whole multiple", 1366, 768, 2, 203, 24},
        {"the narrower side decides", 2560, 1080, 3, 560, 0},
        {"one pixel short of the next scale", 1439, 1079, 2, 239, 179},
        {"an area smaller than the frame: scale 1, corner never negative", 400, 300, 1, 0, 0},
        {"no area at all", 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const platform::FrameFit fit = platform::FitFrame(c.areaWidth, c.areaHeight, 480, 360);
        EXPECT_EQ(fit.scale, c.scale) << c.fault;
        EXPECT_EQ(fit.left, c.left) << c.fault;
        EXPECT_EQ(fit.top, c.top) << c.fault;
    }
    // With a frame of no size there is nothing to divide the area by, so the scale must still come
    // out as 1.
    EXPECT_EQ(platform::FitFrame(960, 720, 0, 0).scale, 1) << "an empty frame";
}

TEST(GamepadTest, ButtonsAndTheStickPastItsDeadZoneAreKeys) {
    using platform::pads::Pad;
    struct Case {
        const char* fault;
        Pad pad;
        std::vector<int> down;
    };
    // Stick values below zero mean up and those above zero mean down.
    auto with = [](std::vector<platform::pads::Button> buttons, int32_t stickY) {
        Pad pad;
        for (const auto b : buttons) pad.held[b] = true;
        pad.stickY = stickY;
        return pad;
    };
    using namespace platform::pads;
    // The dead zone includes its edge: kDeadZone itself presses nothing and one step further does.
    // -32768 is tried because a signed 16-bit value cannot hold its negation.
    const Case cases[] = {
        {"a pad at rest steers", with({}, 0), {}},
        {"a worn stick at the dead zone's edge steers", with({}, -kDeadZone), {}},
        {"the stick past the dead zone, up", with({}, -kDeadZone - 1), {vk::GamepadUp}},
        {"the stick past the dead zone, down", with({}, kDeadZone + 1), {vk::GamepadDown}},
        {"all the way up", with({}, -32768), {vk::GamepadUp}},
        {"the d-pad", with({kUp}, 0), {vk::GamepadUp}},
        {"the d-pad down", with({kDown}, 0), {vk::GamepadDown}},
        {"a face button", with({kY}, 0), {vk::Space, vk::GamepadY}},
        {"every face button Space, and its own key besides", with({kA, kB, kX}, 0),
         {vk::Space, vk::GamepadA, vk::GamepadB, vk::GamepadX}},
        {"Start", with({kStart}, 0), {vk::GamepadStart}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that no key is carried over from the case before.
        uint8_t keys[256] = {};
        platform::pads::AddKeys(c.pad, keys);
        std::vector<int> down;
        // Keys are gathered in rising code order, so each expected list must be written in that
        // order. A key counts only if its byte equals DownBit exactly.
        for (int k = 0; k < 256; ++k) {
            if (keys[k] == vk::DownBit) down.push_back(k);
        }
        EXPECT_EQ(down, c.down) << c.fault;
    }
}

// A file in memory whose call number failAt fails (a write writes half its bytes first, as
// a disk that fills up part-way does).
struct FakeFile {
    std::string content;
    int calls = 0;
    int failAt = 0;
    // Just one call fails, and those after it work again, so an undo has a chance to succeed.
    // Counting starts at 1, so a failAt of 0 never fails.
    bool Fails() { return ++calls == failAt; }
    int64_t Read(char* buffer, size_t size) {
        if (Fails()) return -1;
        const size_t n = std::min(size, content.size());
        content.copy(buffer, n);
        return static_cast<int64_t>(n);
    }
    bool SetLength(uint64_t length) {
        if (Fails()) return false;
        content.resize(static_cast<size_t>(length), '\0');
        return true;
    }
    // Writes start at the first byte and never shorten the file: "short" over "a longer record"
    // leaves "shortger record" until SetLength cuts it. A failing write of those 15 bytes still
    // puts down the first 7.
    bool Write(const std::string& bytes) {
        const bool fails = Fails();
        const size_t n = fails ? bytes.size() / 2 : bytes.size();
        if (content.size() < n) content.resize(n);
        content.replace(0, n, bytes, 0, n);
        return !fails;
    }
    bool Flush() { return !Fails(); }
    std::string Reason() { return "I/O error"; }
};

TEST(SafeSaveTest, ARewriteInPlaceThatFailsAtAnyCallLeavesTheOldBytes) {
    // Both directions are needed, as one rewrite has to grow the file and the other has to shrink
    // it.
    for (const auto& [before, after] : {std::pair<std::string, std::string>{"short", "a longer record"},
                                        std::pair<std::string, std::string>{"a longer record", "short"}}) {
        // Each round takes a new file and moves the failure one call further on, until the rewrite
        // finishes before reaching it.
        for (int at = 1;; ++at) {
            FakeFile file{before, 0, at};
            std::string why;
            const bool saved = platform::safe_save::RewriteInPlace(file, before.size(), true, after, &why);
            // Half-written content matches neither side, so a mixture of old and new bytes fails
            // here.
            EXPECT_EQ(file.content, saved ? after : before) << before << " to " << after << ", call " << at;
            EXPECT_EQ(why.empty(), saved) << why;
            if (file.calls < at) break;  // no call failed: every one has been tried
        }
    }
    // A file that cannot grow is left as it was, untouched by any write.
    FakeFile full{"old", 0, 2};
    std::string why;
    EXPECT_FALSE(platform::safe_save::RewriteInPlace(full, 3, true, "new and longer", &why));
    EXPECT_EQ(full.content, "old");
    // The content alone would not prove this, since a write that was undone also leaves "old".
    // Refused calls are counted too, so 2 means that nothing followed the failure.
    EXPECT_EQ(full.calls, 2) << "nothing written after the failed growth";
}

TEST(SafeSaveTest, TemporaryFilesAreKnownByTheirNameAndProcess) {
    using platform::safe_save::TemporaryName;
    using platform::safe_save::TemporaryOwner;
    // Just the low 24 bits of the last argument reach the name, as six small hex digits:
    // 0x1234abcd gives 34abcd.
    const std::string name = TemporaryName("hiscore.cfg", 4242, 0x1234abcd);
    EXPECT_EQ(name, "hiscore.cfg.4242.34abcd.tmp");
    EXPECT_EQ(TemporaryOwner(name, "hiscore.cfg"), 4242u);
    struct Case {
        const char* fault;
        const char* file;
    };
    for (const Case c : {Case{"another file's temporary", "settings.cfg.4242.34abcd.tmp"},
                         Case{"a longer name with the same start", "hiscore.cfg2.4242.34abcd.tmp"},
                         Case{"no process", "hiscore.cfg..34abcd.tmp"},
                         Case{"process 0", "hiscore.cfg.0.34abcd.tmp"},
                         Case{"five digits", "hiscore.cfg.4242.34abc.tmp"},
                         Case{"capital hex", "hiscore.cfg.4242.34ABCD.tmp"},
                         Case{"a player's own backup", "hiscore.cfg.4242.34abcd.tmp.bak"},
                         Case{"the file itself", "hiscore.cfg"}}) {
        // 0 is the answer for "not a temporary of this file", which is why a name carrying process
        // 0 cannot count as one.
        EXPECT_EQ(TemporaryOwner(c.file, "hiscore.cfg"), 0u) << c.fault;
    }
}

}  // namespace
