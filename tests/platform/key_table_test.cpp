// The key table is the one list of keys: the backends read it, and the key lists written for
// people (--help, the manual, the README, the page, the runner's usage) must name the same keys. A key added to the
// table and not to the docs, or named in the docs and missing from the table, fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/common/key_table.h"
#include "runner/key_script.h"
#include "runner/sim.h"

namespace {

using platform::keys::kKeyRowCount;
using platform::keys::kKeyRows;
using platform::keys::KeyRow;

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The key names of one entry of a key list: "Alt+Enter / F11" is Alt, Enter and F11.
std::vector<std::string> Words(std::string keys) {
    for (char& c : keys) {
        if (c == '/' || c == ',' || c == '+') c = '|';
    }
    std::vector<std::string> words;
    std::istringstream in(keys);
    std::string word;
    while (std::getline(in, word, '|')) {
        word = Trim(word);
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

bool IsLetter(const KeyRow& row) { return row.name[1] == 0 && row.name[0] >= 'A' && row.name[0] <= 'Z'; }
bool IsDigit(const KeyRow& row) { return row.name[1] == 0 && row.name[0] >= '0' && row.name[0] <= '9'; }

// The table's names a word of the docs stands for; none when the table has no such key.
std::set<std::string> NamesFor(const std::string& word) {
    std::set<std::string> names;
    const std::string lower = Lower(word);
    for (size_t i = 0; i < kKeyRowCount; ++i) {
        const KeyRow& row = kKeyRows[i];
        const std::string name = row.name;
        const bool arrow = name == "Left" || name == "Up" || name == "Right" || name == "Down";
        const bool digitRange = word.size() == 3 && word[1] == '-' && IsDigit(row) && row.name[0] >= word[0] &&
                                row.name[0] <= word[2];
        if (name == word || digitRange || ((lower == "a letter" || lower == "any letter") && IsLetter(row)) ||
            (lower == "an arrow" && arrow)) {
            names.insert(name);
        }
    }
    return names;
}

// Checks one key list: every word names keys of the table, and (unless the list is a short
// one) every key the table lists for people is named.
void CheckKeyList(const std::string& where, const std::vector<std::string>& entries, bool whole = true) {
    ASSERT_FALSE(entries.empty()) << where << ": no key list found";
    std::set<std::string> named;
    for (const std::string& entry : entries) {
        for (const std::string& word : Words(entry)) {
            // Not keys: a gamepad's buttons are read as keys, a touch screen's taps too.
            if (Lower(word) == "a gamepad" || Lower(word) == "on a touch screen") continue;
            const std::set<std::string> names = NamesFor(word);
            EXPECT_FALSE(names.empty()) << where << " names the key '" << word << "', which the key table "
                                        << "(platform/common/key_table.cpp) does not have";
            named.insert(names.begin(), names.end());
        }
    }
    for (size_t i = 0; i < kKeyRowCount; ++i) {
        const KeyRow& row = kKeyRows[i];
        EXPECT_TRUE(!whole || !row.listed || named.count(row.name) == 1)
            << "the key table lists '" << row.name << "' for people, and " << where << " does not name it";
    }
}

// "Keys:" up to the blank line; each line's first column (continued lines have none).
std::vector<std::string> HelpKeyList() {
    std::istringstream help(app::HelpText("/the/record"));
    std::vector<std::string> entries;
    std::string line;
    bool inKeys = false;
    while (std::getline(help, line)) {
        if (line == "Keys:") {
            inKeys = true;
        } else if (inKeys && line.empty()) {
            break;
        } else if (inKeys && line.compare(0, 3, "   ") != 0) {
            entries.push_back(Trim(line.substr(0, line.find("  ", 2))));
        }
    }
    return entries;
}

// In the KEYS section, the line after each .TP, without its font requests and quotes.
std::vector<std::string> ManualKeyList() {
    std::ifstream file(KD_SOURCE_DIR "/packaging/kippeldash.6.in");
    std::vector<std::string> entries;
    std::string line;
    bool inKeys = false;
    bool tag = false;
    while (std::getline(file, line)) {
        if (line.rfind(".SH", 0) == 0) inKeys = line == ".SH KEYS";
        if (!inKeys) continue;
        if (tag) {
            for (const char* request : {".BR ", ".RB ", ".B "}) {
                if (line.rfind(request, 0) == 0) line = line.substr(std::string(request).size());
            }
            std::string plain;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line.compare(i, 4, "\\(en") == 0) {
                    plain += '-';
                    i += 3;
                } else if (line.compare(i, 2, "\\-") == 0) {  // the minus key
                    plain += '-';
                    i += 1;
                } else if (line[i] != '"' && !(line[i] == ' ' && (plain.empty() || plain.back() == '-'))) {
                    plain += line[i];
                }
            }
            // "1 - 9" as the docs spell a range: "1-9".
            for (size_t at; (at = plain.find(" -")) != std::string::npos;) plain.erase(at, 1);
            entries.push_back(plain);
        }
        tag = line == ".TP";
    }
    return entries;
}

// The README's table of keys (### Keys): each row's first cell, the gamepad's row aside.
std::vector<std::string> ReadmeKeyList() {
    std::ifstream file(KD_SOURCE_DIR "/README.md");
    std::vector<std::string> entries;
    std::string line;
    bool inKeys = false;
    int row = 0;
    while (std::getline(file, line)) {
        if (line.rfind("#", 0) == 0) inKeys = line == "### Keys";
        if (!inKeys || line.rfind("| ", 0) != 0 || ++row <= 1) continue;  // the header row
        std::string cell = Trim(line.substr(2, line.find(" |", 1) - 2));
        if (cell.rfind("gamepad", 0) == 0) continue;
        for (size_t at; (at = cell.find("\xE2\x80\x93")) != std::string::npos;) cell.replace(at, 3, "-");  // en dash
        entries.push_back(cell);
    }
    return entries;
}

// The page's line of keys (web/index.html, id="keys"): what comes before each ':'.
std::vector<std::string> PageKeyList() {
    std::ifstream file(KD_SOURCE_DIR "/web/index.html");
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t start = page.find("<div id=\"keys\">");
    if (start == std::string::npos) return {};
    std::string line = page.substr(start + 15, page.find("</div>", start) - start - 15);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&ndash;", "-"}, {"&middot;", "|"},
                                   {"\n", " "}, {" or ", ", "}}) {
        for (size_t at; (at = line.find(from)) != std::string::npos;) line.replace(at, from.size(), to);
    }
    std::vector<std::string> entries;
    std::istringstream parts(line);
    for (std::string part; std::getline(parts, part, '|');) {
        const size_t colon = part.find(':');
        if (colon != std::string::npos) entries.push_back(Trim(part.substr(0, colon)));
    }
    return entries;
}

TEST(KeyTableTest, TheHelpNamesTheKeysOfTheTable) { CheckKeyList("--help", HelpKeyList()); }

TEST(KeyTableTest, TheManualNamesTheKeysOfTheTable) { CheckKeyList("the manual (packaging/kippeldash.6.in)", ManualKeyList()); }

TEST(KeyTableTest, TheReadmeNamesTheKeysOfTheTable) { CheckKeyList("README.md's table of keys", ReadmeKeyList()); }

// The page names fewer keys (the browser keeps some for itself), but only keys of the table.
TEST(KeyTableTest, ThePagesLineOfKeysNamesKeysOfTheTable) {
    CheckKeyList("the page's line of keys (web/index.html)", PageKeyList(), false);
}

// The page's panel writes key names into settings.cfg (up=, down=): each a name of the table,
// as the controls read them.
TEST(KeyTableTest, ThePagesPanelBindsKeysByTheTablesNames) {
    std::ifstream file(KD_SOURCE_DIR "/web/index.html");
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t steer = page.find("var STEER = {");
    ASSERT_NE(steer, std::string::npos) << "web/index.html: no STEER table";
    const std::string table = page.substr(steer, page.find("};", steer) - steer);
    int names = 0;
    for (const std::string field : {"up: '", "down: '"}) {
        for (size_t at = table.find(field); at != std::string::npos; at = table.find(field, at + 1)) {
            const size_t start = at + field.size();
            std::istringstream list(table.substr(start, table.find('\'', start) - start));
            for (std::string name; std::getline(list, name, ',');) {
                ++names;
                bool known = false;
                for (size_t i = 0; i < kKeyRowCount; ++i) known = known || Lower(kKeyRows[i].name) == Lower(name);
                EXPECT_TRUE(known) << "web/index.html binds '" << name << "', which the key table does not have";
            }
        }
    }
    EXPECT_GT(names, 0);
}

// The runner's usage lists the key-script words: exactly the table's rows that scripts accept.
TEST(KeyTableTest, TheRunnersUsageNamesTheKeysItsScriptsAccept) {
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(sim::Run({"--help"}, out, err), 0);
    const std::string usage = out.str();
    const size_t open = usage.find("are held (");
    ASSERT_NE(open, std::string::npos) << usage;
    std::istringstream words(usage.substr(open + 10, usage.find(')', open) - open - 10));
    std::set<std::string> listed;
    for (std::string word; words >> word;) {
        if (word == "A-Z" || word == "0-9") {
            for (char c = word[0]; c <= word[2]; ++c) listed.insert(std::string(1, c));
        } else {
            listed.insert(word);
        }
    }
    std::set<std::string> accepted;
    for (size_t i = 0; i < kKeyRowCount; ++i) {
        if (!kKeyRows[i].script) continue;
        std::string word = kKeyRows[i].name;
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        accepted.insert(word);
        EXPECT_EQ(sim::KeyCode(word), kKeyRows[i].virtualKey) << word;
    }
    EXPECT_EQ(listed, accepted) << "kippeldash-sim --help and the key table's script column disagree";
}

// KeyboardEvent.code as the browsers name the keys (the UI Events "code" values: the writing
// system, functional, control pad, arrow, numpad and function keys). A browser code of the key
// table outside this list is misspelt: the page would never see that key.
const std::set<std::string> kKeyboardEventCodes = [] {
    std::set<std::string> codes = {
        "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma", "Equal", "IntlBackslash", "IntlRo",
        "IntlYen", "Minus", "Period", "Quote", "Semicolon", "Slash", "AltLeft", "AltRight", "Backspace", "CapsLock",
        "ContextMenu", "ControlLeft", "ControlRight", "Enter", "MetaLeft", "MetaRight", "ShiftLeft", "ShiftRight",
        "Space", "Tab", "Convert", "KanaMode", "Lang1", "Lang2", "Lang3", "Lang4", "Lang5", "NonConvert", "Delete",
        "End", "Help", "Home", "Insert", "PageDown", "PageUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp",
        "NumLock", "NumpadAdd", "NumpadBackspace", "NumpadClear", "NumpadClearEntry", "NumpadComma",
        "NumpadDecimal", "NumpadDivide", "NumpadEnter", "NumpadEqual", "NumpadHash", "NumpadMemoryAdd",
        "NumpadMemoryClear", "NumpadMemoryRecall", "NumpadMemoryStore", "NumpadMemorySubtract", "NumpadMultiply",
        "NumpadParenLeft", "NumpadParenRight", "NumpadStar", "NumpadSubtract", "Escape", "Fn", "FnLock",
        "PrintScreen", "ScrollLock", "Pause",
    };
    for (char c = 'A'; c <= 'Z'; ++c) codes.insert(std::string("Key") + c);
    for (char d = '0'; d <= '9'; ++d) {
        codes.insert(std::string("Digit") + d);
        codes.insert(std::string("Numpad") + d);
    }
    for (int f = 1; f <= 24; ++f) codes.insert("F" + std::to_string(f));
    return codes;
}();

TEST(KeyTableTest, EveryBrowserCodeIsAKeyboardEventCode) {
    int codes = 0;
    for (size_t i = 0; i < kKeyRowCount; ++i) {
        const KeyRow& row = kKeyRows[i];
        if (*row.browserCode == 0) continue;
        ++codes;
        EXPECT_EQ(kKeyboardEventCodes.count(row.browserCode), 1u)
            << row.name << ": '" << row.browserCode << "' is no KeyboardEvent.code";
    }
    EXPECT_GT(codes, 60);
}

// What the backends look keys up by is never given twice: one row per browser code and per
// place on the keyboard, so no backend's lookup depends on the order of the rows.
TEST(KeyTableTest, NoBrowserCodeOrPlaceIsGivenTwice) {
    std::set<std::string> codes;
    std::set<int> usages;
    std::set<int> keycodes;
    for (size_t i = 0; i < kKeyRowCount; ++i) {
        const KeyRow& row = kKeyRows[i];
        EXPECT_TRUE(*row.browserCode == 0 || codes.insert(row.browserCode).second) << row.browserCode;
        if (row.sdlKeycode == 0) {  // a pad's button sits on no keyboard
            EXPECT_TRUE(row.usbUsage < 0 || usages.insert(row.usbUsage).second) << row.name << ": USB usage " << row.usbUsage;
        } else {
            EXPECT_TRUE(keycodes.insert(row.sdlKeycode).second) << row.name;
        }
        EXPECT_GT(row.virtualKey, 0);
        EXPECT_LT(row.virtualKey, 256);
    }
}

}  // namespace
