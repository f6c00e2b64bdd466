#include "runner/key_script.h"

#include <sstream>

#include "parse/whole_number.h"
#include "platform/common/key_table.h"
#include "runner/escaped.h"

namespace sim {

int KeyCode(const std::string& name) {
    const platform::keys::KeyRow* row = platform::keys::ScriptKey(name.c_str());
    return row != nullptr ? row->virtualKey : -1;
}


namespace {

// A word of the script, escaped and cut short: a line may hold 4 KB of it.
std::string Quoted(const std::string& word) {
    constexpr size_t kShown = 40;
    if (word.size() <= kShown) return "'" + Escaped(word) + "'";
    return "'" + Escaped(word.substr(0, kShown)) + "...'";
}

enum class LineRead { Line, End, TooLong };

// One line without its '\n', reading no further than one byte past the limit, so that a
// file without line ends (/dev/zero) fails at once instead of filling memory.
LineRead ReadLine(std::streambuf* in, std::string* line) {
    line->clear();
    for (;;) {
        const int c = in->sbumpc();
        if (c == std::char_traits<char>::eof()) return line->empty() ? LineRead::End : LineRead::Line;
        if (c == '\n') return LineRead::Line;
        if (line->size() == kMaxKeyLine) return LineRead::TooLong;
        line->push_back(static_cast<char>(c));
    }
}

}  // namespace

bool ParseKeyScript(std::istream& in, const std::string& source, std::vector<KeyStep>* steps,
                    std::string* error) {
    std::string line;
    int64_t lineNumber = 0;
    steps->clear();
    auto fail = [&](const std::string& why) {
        *error = Escaped(source) + ":" + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const LineRead read = ReadLine(buffer, &line);
        if (read == LineRead::End) break;
        ++lineNumber;
        if (read == LineRead::TooLong) {
            return fail("longer than " + std::to_string(kMaxKeyLine) + " bytes");
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();  // scripts written on Windows
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;

        KeyStep step;
        if (!parse::ParseWholeNumber(word, 0, int64_t{INT32_MAX}, &step.from) || step.from < 1) {
            return fail(Quoted(word) + " is not an update number (1 or more)");
        }
        if (!steps->empty() && step.from <= steps->back().from) {
            return fail("update " + word + " does not come after update " +
                        std::to_string(steps->back().from));
        }
        while (words >> word) {
            const int code = KeyCode(word);
            if (code < 0) return fail("unknown key " + Quoted(word));
            step.keys.push_back(code);
        }
        steps->push_back(step);
    }
    return true;
}

}  // namespace sim
