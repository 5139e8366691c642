// Marks the small functions of the record walk that must be inlined into each instruction
// set's copy of it, so that the copy built for wider instructions uses them throughout.
#ifndef DIZ10OVA_LOG_ALWAYS_INLINE_H_
#define DIZ10OVA_LOG_ALWAYS_INLINE_H_

#if defined(__GNUC__)
#define DIZ10OVA_INLINE [[gnu::always_inline]] inline
#else
#define DIZ10OVA_INLINE inline
#endif

#endif  // DIZ10OVA_LOG_ALWAYS_INLINE_H_
