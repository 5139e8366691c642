// The progress screen: a three-line box at the top of a cleared terminal, and in it the
// percentage of log records done, moved on as the record pass tells of the records it read.
#ifndef DIZ10OVA_OUTPUT_PROGRESS_SCREEN_H_
#define DIZ10OVA_OUTPUT_PROGRESS_SCREEN_H_

#include <cstdint>
#include <limits>

#include "platform/console.h"
#include "platform/env.h"

namespace diz {

class ProgressScreen {
 public:
  ProgressScreen() = default;
  ~ProgressScreen();
  ProgressScreen(const ProgressScreen&) = delete;
  ProgressScreen& operator=(const ProgressScreen&) = delete;

  // Clears the screen and draws the box, in the glyphs of the terminal's character set. Without
  // a terminal on standard error nothing is drawn, now or later. From here on, however the
  // program ends, by an exit or an interruption, it leaves the terminal's own colour set and
  // the cursor below the box; so does a stop (Ctrl-Z), and when the process goes on (fg) the
  // box is drawn again where it was, and the cursor is left below the shell's lines.
  void DrawBox(Env& env);

  // The percentage for record i of n (1 <= i <= n). The screen is touched only when the number
  // shown changes; the run calls it for the first record past last_quiet() until it has caught
  // up with the records read, so each percentage is shown once, in order.
  void ShowProgress(std::int64_t i, std::int64_t n) {
    if (i >= next_change_) Update(i, n);
  }

  // The last record number before the next one that would change the screen: ShowProgress for
  // any record up to it leaves the screen as it is.
  std::int64_t last_quiet() const { return next_change_ - 1; }

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // The box without its number, the cursor at its bottom right corner; `around_number` moves
  // past the number's place instead of blanking it.
  void DrawFrame(bool around_number);
  void Update(std::int64_t i, std::int64_t n);
  static void Leave(void* context);

  Console console_;
  std::int64_t next_change_ = kNever;  // the first record number whose percentage is not shown
  bool hooked_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_OUTPUT_PROGRESS_SCREEN_H_
