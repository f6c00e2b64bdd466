// The runner's key-script parser on any bytes: an accepted script has strictly increasing
// steps naming only keys the runner knows, and reads back the same when written out again;
// a rejected one gets one printable line naming the script and the line.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/require.h"
#include "platform/common/key_table.h"
#include "platform/keys.h"
#include "runner/key_script.h"

namespace {

// The keys scripts take are the key table's rows marked for them, by their names in capitals.
const std::set<int>& KnownKeys() {
    static const std::set<int> keys = [] {
        std::set<int> k;
        for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
            if (platform::keys::kKeyRows[i].script) k.insert(platform::keys::kKeyRows[i].virtualKey);
        }
        return k;
    }();
    return keys;
}

std::string NameOf(int code) {
    for (size_t i = 0; i < platform::keys::kKeyRowCount; ++i) {
        const platform::keys::KeyRow& row = platform::keys::kKeyRows[i];
        if (!row.script || row.virtualKey != code) continue;
        std::string name = row.name;
        for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return name;
    }
    return "?";
}

// The name passed here must stay the prefix that the rejection checks below look for.
bool Parse(const std::string& text, std::vector<sim::KeyStep>* steps, std::string* error) {
    std::istringstream in(text);
    return sim::ParseKeyScript(in, "fuzz.keys", steps, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<sim::KeyStep> steps;
    std::string error;
    if (!Parse(text, &steps, &error)) {
        Require(error.rfind("fuzz.keys:", 0) == 0, "a message names the script");
        Require(error.size() > 10 && error[10] >= '1' && error[10] <= '9', "a message names the line");
        for (const char c : error) Require(c >= 0x20 && c < 0x7F, "a message shows no raw bytes");
        return 0;
    }
    std::string written;
    for (size_t i = 0; i < steps.size(); ++i) {
        Require(steps[i].from >= 1, "steps start at update 1 or later");
        Require(i == 0 || steps[i].from > steps[i - 1].from, "steps are strictly increasing");
        // A step becomes one line, such as "12 UP A"; a step with no keys is the number alone.
        written += std::to_string(steps[i].from);
        for (const int key : steps[i].keys) {
            Require(KnownKeys().count(key) == 1, "steps name only known keys");
            written += " " + NameOf(key);
        }
        written += "\n";
    }
    std::vector<sim::KeyStep> again;
    // The sizes must be known equal before the loop below indexes both vectors with one i.
    Require(Parse(written, &again, &error) && again.size() == steps.size(), "a written script reads back");
    for (size_t i = 0; i < steps.size(); ++i) {
        Require(again[i].from == steps[i].from && again[i].keys == steps[i].keys, "a written script reads back the same");
    }
    return 0;
}
