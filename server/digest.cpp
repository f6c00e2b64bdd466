#include "server/digest.h"

#include <openssl/evp.h>

#include "replay/format.h"

namespace server {

std::string Sha256(const std::string& bytes) {
    // Looked up among OpenSSL's providers once, not at every post.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &length, sha256 ? sha256 : EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string GameKey(const std::string& bytes) {
    replay::Replay game;
    std::string why;
    if (!replay::Decode(bytes, &game, &why)) return Sha256(bytes);
    return GameKey(game);
}

std::string GameKey(const replay::Replay& game) {
    // A prefix of its own keeps a game's key apart from any file's bytes' key.
    static const char kPrefix[] = "kippeldash game\n";
    std::string key(sizeof kPrefix - 1 + 4 * (3 + 2 * game.keys.size()), '\0');
    key.replace(0, sizeof kPrefix - 1, kPrefix);
    char* at = key.data() + sizeof kPrefix - 1;
    auto u32 = [&at](uint32_t v) {  // little-endian
        for (int i = 0; i < 4; ++i) *at++ = static_cast<char>(v >> (8 * i));
    };
    u32(game.rulesVersion);
    u32(game.startState);
    u32(static_cast<uint32_t>(game.keys.size()));
    for (const replay::KeyRun& run : game.keys) {
        u32(run.keys);
        u32(run.length);
    }
    return Sha256(key);
}

}  // namespace server
