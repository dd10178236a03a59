#include "pairfilter.h"

#include <algorithm>

namespace tavenor::search {

namespace {

constexpr int kBitsPerPair = 10;
constexpr int kProbes = 3;
constexpr size_t kMinBytes = 8;
constexpr size_t kMaxBytes = 64 * 1024;

// The bit of probe `i` in a filter of `bits` bits: two halves of the hash make the probes
// (Kirsch and Mitzenmacher), each scaled to the filter by a multiplication.
size_t probe(std::uint64_t pair, int i, size_t bits)
{
    const auto h1 = std::uint32_t(pair);
    const auto h2 = std::uint32_t(pair >> 32) | 1u;
    return size_t((std::uint64_t(std::uint32_t(h1 + std::uint32_t(i) * h2)) * bits) >> 32);
}

} // namespace

std::uint64_t PairFilter::wordHash(std::string_view word)
{
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (char c : word) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::uint64_t PairFilter::pairHash(std::uint64_t first, std::uint64_t second)
{
    std::uint64_t h = first * 0x9E3779B97F4A7C15ull ^ second;
    // A final mix (from splitmix64) spreads both words over every bit.
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

std::string PairFilter::bytes()
{
    std::sort(m_pairs.begin(), m_pairs.end());
    m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end()), m_pairs.end());
    const size_t size = std::clamp((m_pairs.size() * kBitsPerPair + 7) / 8, kMinBytes, kMaxBytes);
    std::string out(size, '\0');
    const size_t bits = size * 8;
    for (std::uint64_t pair : m_pairs) {
        for (int i = 0; i < kProbes; ++i) {
            const size_t bit = probe(pair, i, bits);
            out[bit / 8] = char(static_cast<unsigned char>(out[bit / 8]) | (1u << (bit % 8)));
        }
    }
    return out;
}

bool PairFilter::mayHold(std::string_view filter, std::uint64_t pair)
{
    if (filter.empty())
        return true; // unknown: the text decides
    const size_t bits = filter.size() * 8;
    for (int i = 0; i < kProbes; ++i) {
        const size_t bit = probe(pair, i, bits);
        if (!(static_cast<unsigned char>(filter[bit / 8]) & (1u << (bit % 8))))
            return false;
    }
    return true;
}

} // namespace tavenor::search
