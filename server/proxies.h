#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Who posted: the peer, or, when the peer is a proxy of ours, the hop that proxy saw.
namespace server {

// An address block such as 10.0.0.0/8 or fd00::/8; an IPv4 block also holds the same
// addresses mapped into IPv6 (::ffff:10.1.2.3).
struct Cidr {
    std::array<uint8_t, 16> bytes{};  // IPv4 as mapped IPv6
    int bits = 0;                      // of the 128
};
// "ADDRESS/BITS", or an address alone (all its bits). False for anything else.
bool ParseCidr(const std::string& text, Cidr* out);

// An address in one spelling: IPv4 dotted, IPv6 compressed (a mapped IPv4 as IPv4); empty
// when text is not an address.
std::string CanonicalAddress(std::string_view text);

// Whether address (in any spelling) is in one of the blocks.
bool IsTrustedProxy(const std::vector<Cidr>& trusted, std::string_view address);

// The poster of a request from peer with these X-Forwarded-For lines, in the order received:
// the rightmost address of all of them, read from the right, that is not a trusted proxy,
// and only when the peer is one; otherwise the peer. All of them trusted: the leftmost.
std::string PosterAddress(const std::string& peer, const std::vector<std::string_view>& forwardedFor,
                          const std::vector<Cidr>& trusted);

// What the rate limit counts: an IPv4 address, or an IPv6 address's /64 (one household's or
// one machine's block, which its owner may spread over freely).
std::string LimitKey(const std::string& address);

}  // namespace server
