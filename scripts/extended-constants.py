#!/usr/bin/env python3
# Prints the constants of src/core/extended_math.cpp: the bits of 2/pi that the sine and cosine
# range reduction multiplies huge arguments by, and pi/2 to 192 bits. Needs python3-mpmath.
# Usage: scripts/extended-constants.py > /tmp/constants.inc (then paste over the tables).
import mpmath

WORDS = 264  # 64 * 264 bits of 2/pi cover every exponent of the extended format with room to spare
mpmath.mp.prec = 64 * WORDS + 256

two_over_pi = int(mpmath.floor(2 / mpmath.pi * mpmath.mpf(2) ** (64 * WORDS)))
words = [(two_over_pi >> (64 * (WORDS - 1 - i))) & (2**64 - 1) for i in range(WORDS)]
print("// 2/pi = sum kTwoOverPi[i] * 2^(-64 (i + 1)), truncated")
print(f"constexpr std::uint64_t kTwoOverPi[{WORDS}] = {{")
for i in range(0, WORDS, 4):
    print("    " + " ".join(f"0x{w:016x}ull," for w in words[i:i + 4]))
print("};")

half_pi = int(mpmath.floor(mpmath.pi / 2 * mpmath.mpf(2) ** 191))
print("// pi/2 = kHalfPi * 2^-191, truncated to 192 bits")
print("constexpr std::uint64_t kHalfPi[3] = {" +
      ", ".join(f"0x{(half_pi >> (64 * (2 - i))) & (2**64 - 1):016x}ull" for i in range(3)) + "};")
