#pragma once

// Only in the record's tests (KD_FILE_FAULTS, the library kd_platform_posix_faults): a fault
// at one file call of the POSIX small-file calls. Every call (open, stat, read, write,
// truncate, flush, rename, remove, ...) counts, and the one with the chosen number fails with
// an I/O error (a write writes half its bytes first), or ends the process there as a kill
// would. A hook before each call lets a test change the files under the save, as another
// program could. The shipped programs have none of this.
#ifdef KD_FILE_FAULTS
namespace platform::posix {

struct FileFaults {
    long calls = 0;      // file calls made so far
    long failAt = 0;     // the number (counted with `calls`) of the call that fails; 0: none
    bool kill = false;   // at that call the process ends with SIGKILL instead
    void (*atCall)(long call) = nullptr;  // called before each call, with its number
};
extern FileFaults fileFaults;

// Called before each file call: true when this one is to fail (errno is then EIO).
bool Faulted();

}  // namespace platform::posix
#endif
