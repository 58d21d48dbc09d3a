// Sample file contents, the same on every run: a text repeated, the noise of
// a seed, or the two by turns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

enum class TSampleKind { Text, Noise, HalfNoise };

// N bytes of Text repeated, of noise from Seed, or (HalfNoise) the text's
// bytes at even places and noise at odd ones, which codes to less than N.
inline std::string SampleBytes(std::size_t n, uint32_t seed, TSampleKind kind,
                               const char* text = "<p>site text</p>\r\n")
{
    const std::size_t length = std::strlen(text);
    std::string s(n, '\0');
    uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        const bool noise = kind == TSampleKind::Noise || (kind == TSampleKind::HalfNoise && i % 2);
        s[i] = noise ? static_cast<char>(x >> 16) : text[i % length];
    }
    return s;
}
