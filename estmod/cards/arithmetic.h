// The arithmetic every computing file relies on: each float operation
// evaluated in float and rounded on its own, so that the listing carries the
// same digits on every compiler and processor. A build that breaks it stops here.
#pragma once

#include <cfloat>

// Wider intermediates (the x87 unit, FLT_EVAL_METHOD 1 or 2) would round
// sums and products once instead of twice.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in float");
#ifdef __FAST_MATH__
#error "estmod must not be built with -ffast-math or -Ofast: they reorder and fuse float operations"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "estmod must not be built with -ffinite-math-only: infinities and not-a-numbers are values"
#endif
