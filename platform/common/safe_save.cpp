/*
 * Writes temporary file names and parses them back to a process number, so both functions must
 * agree on the format.
 */
#include "platform/common/safe_save.h"

#include <cstdio>
#include <cstring>

namespace platform::safe_save {

std::string TemporaryName(const std::string& name, unsigned long pid, unsigned long salt) {
    char suffix[64];
    // The mask keeps six digits: salt 0x1234567 gives 234567.
    std::snprintf(suffix, sizeof suffix, ".%lu.%06lx.tmp", pid, salt & 0xFFFFFFul);
    return name + suffix;
}

unsigned long TemporaryOwner(const std::string& file, const std::string& name) {
    if (file.size() <= name.size() + 1 || file.compare(0, name.size(), name) != 0 || file[name.size()] != '.') {
        return 0;
    }
    const char* p = file.c_str() + name.size() + 1;
    unsigned long pid = 0;
    int pidDigits = 0;
    // An eleventh digit ends the loop and fails the dot test below.
    for (; *p >= '0' && *p <= '9' && pidDigits < 10; ++p, ++pidDigits) {
        pid = pid * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (pidDigits == 0 || pid == 0 || *p != '.') return 0;
    ++p;
    int digits = 0;
    // Lowercase only, as %06lx writes; a seventh digit fails the .tmp comparison.
    while (digits < 6 && ((p[digits] >= '0' && p[digits] <= '9') || (p[digits] >= 'a' && p[digits] <= 'f'))) {
        ++digits;
    }
    return digits == 6 && std::strcmp(p + digits, ".tmp") == 0 ? pid : 0;
}

}  // namespace platform::safe_save
