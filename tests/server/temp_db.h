#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A folder of its own for each test's database, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kd_server_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

// The databases the store tests run on: SQLite always, PostgreSQL when KD_TEST_POSTGRES names
// one (the server check makes a cluster of its own for it).
inline std::string PostgresUrl() {
    const char* url = std::getenv("KD_TEST_POSTGRES");
    return url ? url : "";
}
