#include "output/progress_screen.h"

#include <charconv>

#include "output/percentage.h"
#include "platform/pc_text.h"
#include "platform/program_exit.h"

namespace diz {
namespace {

// Where the percentage goes: after "Percentage Done :" and a space, on the box's middle row.
constexpr int kPercentageColumn = 21;
constexpr int kPercentageRow = 2;
// The column of the box's right side.
constexpr int kRightColumn = 47;
// Where the cursor is left between updates and however the run ends: column 1 of the row below
// the box, or, after a stop, where the shell left it, so that its lines stay as they are.
constexpr int kBelowRow = 4;

}  // namespace

ProgressScreen::~ProgressScreen() {
  if (!hooked_) return;
  SetExitHook(nullptr, nullptr);
  console_.StopLeavingOnInterrupt();
}

void ProgressScreen::DrawBox(Env& env) {
  console_.AttachToStandardError(env);
  console_.Clear();
  DrawFrame(false);
  console_.LineBreak();
  console_.ResetForeground();
  console_.SaveCursor(1, kBelowRow);
  console_.Flush();
  if (!console_.active()) return;
  if (console_.BeginRedrawn()) {
    DrawFrame(true);
    console_.EndRedrawn();
  }
  next_change_ = 1;
  SetExitHook(&Leave, this);
  console_.LeaveOnInterrupt();
  hooked_ = true;
}

void ProgressScreen::DrawFrame(bool around_number) {
  console_.MoveTo(1, 1);
  console_.SetForeground(kBlue);
  console_.Write("\xD6 ");
  console_.SetForeground(kRed);
  console_.Write(" diz10ova -- Top 10 Cps Bulletin Generator ");
  console_.SetForeground(kBlue);
  console_.Write(" \xB7");
  console_.LineBreak();
  console_.Write("\xB3");
  console_.SetForeground(kLightGrey);
  console_.Write(" Percentage Done :");
  console_.SetForeground(kBlue);
  // Drawn again after a stop, the box leaves the number the terminal shows as it is.
  if (around_number) {
    console_.MoveTo(kRightColumn, kPercentageRow);
  } else {
    console_.WriteRepeated(' ', 27);
  }
  console_.Write("\xB3");
  console_.LineBreak();
  console_.Write("\xD3");
  console_.WriteRepeated('\xC4', 45);
  console_.Write("\xBD");
}

void ProgressScreen::Update(std::int64_t i, std::int64_t n) {
  // i is at or past next_change_ and the percentage never falls: its number is not the one shown.
  const int percentage = Percentage(i, n);
  char digits[4];
  const auto result = std::to_chars(digits, digits + sizeof digits, percentage);
  console_.SetForeground(kCyan);
  console_.MoveTo(kPercentageColumn, kPercentageRow);
  console_.Write(digits, static_cast<std::size_t>(result.ptr - digits));
  console_.RestoreCursor();
  console_.Flush();
  if (!console_.active() || percentage == 100) {
    next_change_ = kNever;
    return;
  }
  // The percentage never falls as i grows and is 100 at n, so the first record that shows
  // another number lies in (i, n]; a binary search finds it with at most 63 percentages.
  std::int64_t same = i;
  std::int64_t other = n;
  while (other - same > 1) {
    const std::int64_t middle = same + (other - same) / 2;
    (Percentage(middle, n) == percentage ? same : other) = middle;
  }
  next_change_ = other;
}

void ProgressScreen::Leave(void* context) {
  auto* screen = static_cast<ProgressScreen*>(context);
  screen->hooked_ = false;
  screen->console_.ResetForeground();
  screen->console_.RestoreCursor();
  screen->console_.Flush();
  // Only now: an interruption while the bytes above were on their way writes them once more,
  // which changes nothing, while one after this finds the terminal as it was and is left to
  // the system.
  screen->console_.StopLeavingOnInterrupt();
}

}  // namespace diz
