// What the processor can run beyond the build's baseline, for the log's scans to choose their
// instructions once.
#ifndef DIZ10OVA_PLATFORM_PROCESSOR_H_
#define DIZ10OVA_PLATFORM_PROCESSOR_H_

namespace diz {

// Whether this is an x86-64 processor with AVX2, POPCNT, BMI1 and BMI2, which the system lets
// programs use; false on processors of other kinds.
bool HasWideInstructions();

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_PROCESSOR_H_
