/*
 * Hashes the whole input in one EVP call and returns the raw digest bytes, not hex text.
 */
#include "server/digest.h"

#include <openssl/evp.h>

namespace server {

std::string Sha256(const std::string& bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(out), length);
}

}  // namespace server
