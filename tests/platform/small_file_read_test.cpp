// Reading a small file: the bytes the file holds, up to the limit and one past it (so that a
// caller sees a file too long), in memory of the file's size rather than the limit's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/largest_allocation.h"

namespace fs = std::filesystem;

namespace {

struct ReadCase {
    const char* name;
    size_t fileBytes;
    size_t limit;
    size_t expected;  // what the read hands back
};

// A replay's limit is 16 MiB: a short file under it must not cost that much memory to read.
constexpr size_t kBig = 16u << 20;
const ReadCase kCases[] = {
    {"EmptyFile", 0, kBig, 0},
    {"ShortFileUnderABigLimit", 100, kBig, 100},
    {"FileOfExactlyTheLimit", 4096, 4096, 4096},
    {"FileOverTheLimitStopsThere", 5000, 4097, 4097},
    {"LimitOfZeroOnlyLooks", 10, 0, 0},
};

class SmallFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SmallFileRead, GivesTheFileUpToTheLimitInMemoryOfItsOwnSize) {
    const ReadCase& c = GetParam();
    const fs::path path = fs::temp_directory_path() / ("kd_small_read_" + std::to_string(getpid()) + c.name);
    std::string content(c.fileBytes, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;

    std::string bytes, why;
    testing_memory::largestAllocation = 0;
    ASSERT_EQ(platform::ReadSmallFile(path.string(), c.limit, &bytes, &why), platform::FileRead::Ok) << why;
    const size_t largest = testing_memory::largestAllocation;
    fs::remove(path);

    EXPECT_EQ(bytes, content.substr(0, c.expected));
    EXPECT_LE(largest, c.fileBytes + 4096) << "the read took memory for its limit, not for the file";
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallFileRead, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
