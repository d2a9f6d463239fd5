// float_control.hpp: the x87 state the frame path's Extended arithmetic needs, in every thread that
// runs frame or music code.
#pragma once

namespace marovel::core {

// Sets the x87 control word to 0x037f (64-bit significands, round to nearest, every exception
// masked) where a thread may start with less: Windows starts processes and the threads of
// CreateThread at 53 bits (windows/float_control.cpp). Elsewhere every thread starts so, or
// Extended is SoftExtended, and this does nothing (float_control.cpp).
void holdExtendedPrecision();

}  // namespace marovel::core
