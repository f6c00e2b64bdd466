/*
 * Brings every address to the same 16 bytes, IPv4 mapped into IPv6, so that one prefix comparison
 * serves both families. Blocks are parsed into that form ahead of time; a request's peer and
 * forwarded hops are then matched against them, nearest hop first, until one lies outside every
 * block. Nothing is kept between calls.
 */
#include "server/proxies.h"

#include <boost/asio/ip/address.hpp>

#include <cstring>

namespace server {

namespace {

namespace ip = boost::asio::ip;

// As 16 bytes, IPv4 mapped; false for anything but an address.
bool Parse(std::string_view text, std::array<uint8_t, 16>* out) {
    if (text.empty() || text.size() > 64) return false;
    boost::system::error_code ec;
    ip::address a = ip::make_address(std::string(text), ec);
    if (ec) return false;
    ip::address_v6 v6 = a.is_v4() ? ip::make_address_v6(ip::v4_mapped, a.to_v4()) : a.to_v6();
    ip::address_v6::bytes_type bytes = v6.to_bytes();
    std::memcpy(out->data(), bytes.data(), 16);
    return true;
}

bool Mapped(const std::array<uint8_t, 16>& a) {
    static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(a.data(), prefix, 12) == 0;
}

std::string Spell(const std::array<uint8_t, 16>& a) {
    ip::address_v6::bytes_type bytes;
    std::memcpy(bytes.data(), a.data(), 16);
    ip::address_v6 v6(bytes);
    // The IPv4 conversion throws for an address that is not mapped, so Mapped must be asked first.
    return Mapped(a) ? ip::make_address_v4(ip::v4_mapped, v6).to_string() : v6.to_string();
}

bool Holds(const Cidr& block, const std::array<uint8_t, 16>& a) {
    int whole = block.bits / 8, rest = block.bits % 8;
    if (std::memcmp(block.bytes.data(), a.data(), static_cast<size_t>(whole)) != 0) return false;
    // At 128 bits whole is 16, so returning here also keeps the read below inside the array.
    if (rest == 0) return true;
    uint8_t mask = static_cast<uint8_t>(0xff << (8 - rest));
    return (block.bytes[static_cast<size_t>(whole)] & mask) == (a[static_cast<size_t>(whole)] & mask);
}

}  // namespace

bool IsTrustedProxy(const std::vector<Cidr>& trusted, std::string_view address) {
    std::array<uint8_t, 16> a;
    if (!Parse(address, &a)) return false;
    for (const Cidr& c : trusted) {
        if (Holds(c, a)) return true;
    }
    return false;
}

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool ParseCidr(const std::string& text, Cidr* out) {
    size_t slash = text.find('/');
    std::string address = text.substr(0, slash);
    Cidr c;
    if (!Parse(address, &c.bytes)) return false;
    bool v4 = address.find(':') == std::string::npos;
    int most = v4 ? 32 : 128;
    int bits = most;
    if (slash != std::string::npos) {
        std::string digits = text.substr(slash + 1);
        // Three digits at most, so the sum stays below 1000 and cannot overflow.
        if (digits.empty() || digits.size() > 3) return false;
        bits = 0;
        for (char d : digits) {
            if (d < '0' || d > '9') return false;
            bits = bits * 10 + (d - '0');
        }
        if (bits > most) return false;
    }
    c.bits = v4 ? bits + 96 : bits;
    *out = c;
    return true;
}

std::string CanonicalAddress(std::string_view text) {
    std::array<uint8_t, 16> a;
    return Parse(text, &a) ? Spell(a) : std::string();
}

std::string PosterAddress(const std::string& peer, const std::vector<std::string_view>& forwardedFor,
                          const std::vector<Cidr>& trusted) {
    // Any client can send the header, so it counts only when the peer is a trusted proxy.
    if (!IsTrustedProxy(trusted, peer)) return peer;
    std::string_view leftmost;
    for (auto line = forwardedFor.rbegin(); line != forwardedFor.rend(); ++line) {
        std::string_view rest = *line;
        while (!rest.empty()) {
            size_t comma = rest.rfind(',');
            std::string_view hop = Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
            // Shortened before the empty hop is skipped, or "a,,b" would loop forever.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
            if (hop.empty()) continue;
            // Written by a proxy of ours, so an address; anything else is taken as it is, and
            // limited as one poster.
            if (!IsTrustedProxy(trusted, hop)) {
                std::string address = CanonicalAddress(hop);
                return address.empty() ? std::string(hop.substr(0, 64)) : address;
            }
            leftmost = hop;
        }
    }
    // A hop kept in leftmost has already parsed as an address, so its canonical form is not empty.
    return leftmost.empty() ? peer : CanonicalAddress(leftmost);
}

std::string LimitKey(const std::string& address) {
    std::array<uint8_t, 16> a;
    if (!Parse(address, &a) || Mapped(a)) return address;
    // Clears the lower 64 bits: 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64".
    std::memset(a.data() + 8, 0, 8);
    return Spell(a) + "/64";
}

}  // namespace server
