#!/usr/bin/env python3
# Prints the constants of src/core/extended_math.cpp: the bits of 2/pi that the sine and cosine
# range reduction multiplies huge arguments by, and pi/2 to 1,152 bits. Needs python3-mpmath.
# Usage: scripts/extended-constants.py > /tmp/constants.inc (then paste over the tables).
import mpmath

WORDS = 300  # 64 * 300 bits of 2/pi: a window of 1,200 bits past the largest exponent's, for the widest check
PI_WORDS = 18  # pi/2 to 1,152 bits, for the widest check
mpmath.mp.prec = 64 * WORDS + 256

two_over_pi = int(mpmath.floor(2 / mpmath.pi * mpmath.mpf(2) ** (64 * WORDS)))
words = [(two_over_pi >> (64 * (WORDS - 1 - i))) & (2**64 - 1) for i in range(WORDS)]
print("// 2/pi = sum kTwoOverPi[i] * 2^(-64 (i + 1)), truncated")
print(f"constexpr std::uint64_t kTwoOverPi[{WORDS}] = {{")
for i in range(0, WORDS, 4):
    print("    " + " ".join(f"0x{w:016x}ull," for w in words[i:i + 4]))
print("};")

half_pi = int(mpmath.floor(mpmath.pi / 2 * mpmath.mpf(2) ** (64 * PI_WORDS - 1)))
print(f"// pi/2 = kHalfPi * 2^-{64 * PI_WORDS - 1}, truncated to {64 * PI_WORDS} bits")
print(f"constexpr std::uint64_t kHalfPi[{PI_WORDS}] = {{")
pi_words = [(half_pi >> (64 * (PI_WORDS - 1 - i))) & (2**64 - 1) for i in range(PI_WORDS)]
for i in range(0, PI_WORDS, 4):
    print("    " + " ".join(f"0x{w:016x}ull," for w in pi_words[i:i + 4]))
print("};")
