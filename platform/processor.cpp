#include "platform/processor.h"

#include <cstddef>  // and with it __GLIBC__, where the C library is glibc

// glibc's header is C with GCC's extensions; clang takes its _Bool for no type in C++.
#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GLIBC__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define DIZ10OVA_LIBC_CPU_FEATURES 1
#endif

namespace diz {

bool HasWideInstructions() {
#if defined(DIZ10OVA_LIBC_CPU_FEATURES)
  // The C library asked the processor at the program's start. GCC's own answer would ask it
  // again, in some twenty cpuid instructions that a virtual machine traps one by one, before
  // main: 5 % of a run on a board's usual log.
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT) && CPU_FEATURE_ACTIVE(BMI1) &&
         CPU_FEATURE_ACTIVE(BMI2);
#elif (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0 &&
         __builtin_cpu_supports("bmi") != 0 && __builtin_cpu_supports("bmi2") != 0;
#else
  return false;
#endif
}

}  // namespace diz
