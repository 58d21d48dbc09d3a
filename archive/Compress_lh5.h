// Constants of the -lh5- method, shared by its encoder and decoder.
#pragma once

namespace compress_detail::lh5 {

constexpr int DicBits = 13;
constexpr int DicSize = 1 << DicBits;   // window
constexpr int MaxMatch = 256;
constexpr int Threshold = 3;            // shortest match
constexpr int NC = 255 + MaxMatch + 2 - Threshold;  // literal/length symbols: 510
constexpr int NP = DicBits + 1;         // distance symbols: 14
constexpr int NT = 16 + 3;              // code-length symbols: 19
constexpr int CBit = 9;                 // width of the literal/length count
constexpr int PBit = 4;                 // width of the distance count
constexpr int TBit = 5;                 // width of the code-length count

} // namespace compress_detail::lh5
