// One reading of a number for the command line, settings.cfg, key scripts and the runner's
// options: the same text is taken or refused the same way by all of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "parse/whole_number.h"
#include "runner/key_script.h"
#include "runner/sim.h"

namespace {

TEST(WholeNumberTest, DigitsAloneWithinTheirBoundsAndNoLeadingZero) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"1000", true, 1000},
        {"016", false, 0},  // a leading zero: a typo, or meant as octal
        {"00", false, 0},
        {"", false, 0},
        {"+5", false, 0},
        {"-5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1e3", false, 0},
        {"1001", false, 0},  // past high
        {"99999999999999999999999", false, 0},  // past any int64_t, never wrapped round
    };
    for (const Case& c : cases) {
        int64_t value = -1;
        EXPECT_EQ(parse::ParseWholeNumber(c.text, 0, 1000, &value), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int64_t value = 0;
    EXPECT_TRUE(parse::ParseWholeNumber("9223372036854775807", 0, INT64_MAX, &value));
    EXPECT_EQ(value, INT64_MAX);
    EXPECT_FALSE(parse::ParseWholeNumber("9223372036854775808", 0, INT64_MAX, &value));
    int32_t small = 0;
    EXPECT_FALSE(parse::ParseWholeNumber("0", 1, 16, &small)) << "below low";
}

// "016" where each reader takes a number: refused by all, as "16" is taken by all.
TEST(WholeNumberTest, EveryReaderRefusesALeadingZero) {
    for (const std::string& number : {std::string("16"), std::string("016")}) {
        const bool good = number == "16";
        app::CommandLine line;
        std::string error;
        EXPECT_EQ(app::ParseCommandLine({"--scale", number}, &line, &error), good) << "--scale " << number;

        std::string warnings;
        EXPECT_EQ(app::ParseSettings("scale=" + number + "\n", &warnings).scale, good ? 16 : 0) << number;
        EXPECT_EQ(warnings.empty(), good) << warnings;

        std::istringstream script(number + " SPACE\n");
        std::vector<sim::KeyStep> steps;
        EXPECT_EQ(sim::ParseKeyScript(script, "keys", &steps, &error), good) << "key script: " << number;

        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(sim::Run({"--updates", number}, out, err), good ? 0 : 2) << "--updates " << number << ": "
                                                                           << err.str();
    }
}

}  // namespace
