// native.hpp: the results the x86-64 build gives: hardware long double, and core::extmath::'s
// elementary functions in their long double form.
// Only meaningful where long double is the x87 format; the browser build checks tables, it does
// not write them.
#pragma once

#include "table.hpp"

namespace marovel::xtables {

// True where long double is the x87 double-extended format.
bool haveNativeExtended();

// The native result of an operation (call only when haveNativeExtended()).
Value nativeResult(Op op, const Value& a, const Value& b);

}  // namespace marovel::xtables
