#include "view/interpreter.h"

#include <array>

#include "platform/pc_text.h"

namespace diz {
namespace {

// What a byte is to the screen when no code is being read.
enum ByteClass : unsigned char { kGlyphByte, kAtByte, kCarriageReturn, kLineFeed, kEndByte };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes = {};
  classes['@'] = kAtByte;
  classes['\r'] = kCarriageReturn;
  classes['\n'] = kLineFeed;
  classes[kEndOfText] = kEndByte;
  return classes;
}

// A hexadecimal digit's value, in either case; kNotHex for any other byte.
constexpr signed char kNotHex = -1;
constexpr std::array<signed char, 256> MakeHexValues() {
  std::array<signed char, 256> values = {};
  for (signed char& value : values) value = kNotHex;
  for (int k = 0; k < 10; ++k) values['0' + k] = static_cast<signed char>(k);
  for (int k = 0; k < 6; ++k) {
    values['A' + k] = static_cast<signed char>(10 + k);
    values['a' + k] = static_cast<signed char>(10 + k);
  }
  return values;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

using State = Interpreter::State;
constexpr int kStates = static_cast<int>(State::kPosDigits) + 1;

// The steps on one literal letter of a code's name ("@CLS", "@POFF", ...); kGround where the
// byte is not such a letter of the state's code, and the digits and the ends are the
// recogniser's own.
using LetterSteps = std::array<std::array<State, 256>, kStates>;
constexpr LetterSteps MakeLetterSteps() {
  LetterSteps steps = {};
  const auto step = [&steps](State from, char byte, State to) {
    steps[static_cast<int>(from)][static_cast<unsigned char>(byte)] = to;
  };
  step(State::kAt, 'X', State::kX);
  step(State::kAt, 'C', State::kC);
  step(State::kAt, 'P', State::kP);
  step(State::kC, 'L', State::kCl);
  step(State::kCl, 'S', State::kCls);
  step(State::kP, 'O', State::kPo);
  step(State::kPo, 'F', State::kPof);
  step(State::kPo, 'N', State::kPon);
  step(State::kPo, 'S', State::kPos);
  step(State::kPof, 'F', State::kPoff);
  step(State::kPos, ':', State::kPosColon);
  return steps;
}

constexpr LetterSteps kLetterSteps = MakeLetterSteps();
constexpr std::array<signed char, 256> kHexValues = MakeHexValues();

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

void Interpreter::Feed(const unsigned char* bytes, std::size_t size) {
  std::size_t k = 0;
  while (k < size && !ended_) {
    if (state_ != State::kGround) {
      Recognise(bytes[k++]);
      continue;
    }
    // A run of glyphs, the bulk of any file, with the cursor and colours kept in locals (the
    // cells are bytes, which the compiler must otherwise assume may overwrite them).
    // The column is checked once for each stretch that fits the row, not for every glyph.
    int column = column_;
    const unsigned char foreground = foreground_;
    const unsigned char background = background_;
    const std::size_t first = k;
    while (k < size && kClasses[bytes[k]] == kGlyphByte) {
      if (column > kScreenColumns) {
        row_written_ = true;
        NextRow();
        column = 1;
      }
      const std::size_t room = static_cast<std::size_t>(kScreenColumns + 1 - column);
      const std::size_t stop = size - k < room ? size : k + room;
      Cell* cell = &row_[static_cast<std::size_t>(column - 1)];
      std::size_t j = k;
      for (; j < stop && kClasses[bytes[j]] == kGlyphByte; ++j) {
        *cell++ = Cell{bytes[j], foreground, background};
      }
      column += static_cast<int>(j - k);
      k = j;
    }
    column_ = column;
    if (k != first) row_written_ = true;
    if (k == size) break;
    // An @X code whole in this chunk is taken in one step, as the recogniser would take it.
    if (bytes[k] == '@' && size - k >= 4 && bytes[k + 1] == 'X' &&
        kHexValues[bytes[k + 2]] != kNotHex && kHexValues[bytes[k + 3]] != kNotHex) {
      background_ = static_cast<unsigned char>(kHexValues[bytes[k + 2]]);
      foreground_ = static_cast<unsigned char>(kHexValues[bytes[k + 3]]);
      k += 4;
      continue;
    }
    Ground(bytes[k++]);
  }
}

void Interpreter::Finish() {
  if (!ended_ && state_ != State::kGround) ReleaseHeldAsText();
  if (row_written_) NextRow();
}

void Interpreter::Ground(unsigned char byte) {
  switch (kClasses[byte]) {
    case kGlyphByte:
      Glyph(byte);
      break;
    case kAtByte:
      held_[0] = byte;
      held_length_ = 1;
      state_ = State::kAt;
      break;
    case kCarriageReturn:
      column_ = 1;
      break;
    case kLineFeed:
      // A line feed ends the line, with or without a CR before it; a wrap still pending after
      // a glyph in column 80 is spent by it, as by CR LF.
      NextRow();
      column_ = 1;
      break;
    default:
      ended_ = true;
      break;
  }
}

// One step of the code recogniser. A byte that cannot continue the code makes what was held
// text; that byte is then read afresh, since it may begin a code of its own or end the file.
void Interpreter::Recognise(unsigned char byte) {
  const State next = Advance(byte);
  if (next == State::kGround) {
    ReleaseHeldAsText();
    Ground(byte);
  } else if (next == State::kDone) {
    state_ = State::kGround;
    held_length_ = 0;
  } else {
    held_[held_length_++] = byte;
    state_ = next;
  }
}

// The state after `byte`: kDone when it completed a code (which has then taken effect),
// kGround when it cannot go on.
Interpreter::State Interpreter::Advance(unsigned char byte) {
  if (const State next = kLetterSteps[static_cast<int>(state_)][byte]; next != State::kGround) {
    return next;
  }
  switch (state_) {
    case State::kX:
      if (kHexValues[byte] == kNotHex) return State::kGround;
      pending_background_ = static_cast<unsigned char>(kHexValues[byte]);
      return State::kXHex;
    case State::kXHex:
      if (kHexValues[byte] == kNotHex) return State::kGround;
      background_ = pending_background_;
      foreground_ = static_cast<unsigned char>(kHexValues[byte]);
      return State::kDone;
    case State::kCls:
      if (byte != '@') return State::kGround;
      ClearScreen();
      return State::kDone;
    case State::kPoff:
    case State::kPon:
      // @POFF@ and @PON@ switch the board's page pause, which a screen does not have.
      return byte == '@' ? State::kDone : State::kGround;
    case State::kPosColon:
    case State::kPosDigits:
      return AdvancePos(byte);
    default:
      return State::kGround;
  }
}

// @POS: and one to ten digits, then @.
Interpreter::State Interpreter::AdvancePos(unsigned char byte) {
  if (IsDigit(byte) && (state_ == State::kPosColon || pos_digits_ < kMaxPosDigits)) {
    if (state_ == State::kPosColon) {
      pos_ = 0;
      pos_digits_ = 0;
    }
    pos_ = pos_ * 10 + static_cast<std::uint64_t>(byte - '0');
    ++pos_digits_;
    return State::kPosDigits;
  }
  if (byte != '@' || state_ != State::kPosDigits) return State::kGround;
  const std::uint64_t target = pos_ < 1 ? 1 : pos_ > kScreenColumns ? kScreenColumns : pos_;
  column_ = static_cast<int>(target);
  return State::kDone;
}

// What was held turned out not to be a code: the '@' and the letters, digits and ':' after it
// are glyphs (none of them can begin a code or end a line).
void Interpreter::ReleaseHeldAsText() {
  state_ = State::kGround;
  for (std::size_t k = 0; k < held_length_; ++k) Glyph(held_[k]);
  held_length_ = 0;
}

void Interpreter::Glyph(unsigned char byte) {
  if (column_ > kScreenColumns) {
    NextRow();
    column_ = 1;
  }
  row_[column_ - 1] = Cell{byte, foreground_, background_};
  row_written_ = true;
  ++column_;
}

void Interpreter::NextRow() {
  if (row_written_) {
    const ScreenRow blank = {};
    for (; blank_rows_ > 0; --blank_rows_) renderer_.Row(blank);
    renderer_.Row(row_);
    rows_given_ = true;
  } else {
    ++blank_rows_;
  }
  BlankRow();
}

void Interpreter::ClearScreen() {
  BlankRow();
  column_ = 1;
  blank_rows_ = 0;
  renderer_.Clear(rows_given_);
  rows_given_ = false;
}

void Interpreter::BlankRow() {
  row_ = ScreenRow{};
  row_written_ = false;
}

}  // namespace diz
