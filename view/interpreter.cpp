#include "view/interpreter.h"

#include <cstring>
#include <string_view>

namespace diz {
namespace {

constexpr unsigned char kEndOfFile = 0x1A;
constexpr std::size_t kMaxPosDigits = 10;

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// @CLS@, @POFF@, @PON@.
Interpreter::Match Interpreter::MatchWord(std::string_view held) {
  Match match = Match::kText;
  for (const std::string_view code : {"@CLS@", "@POFF@", "@PON@"}) {
    if (held == code) return Match::kCode;
    if (code.substr(0, held.size()) == held) match = Match::kPrefix;
  }
  return match;
}

// @X and two hexadecimal digits.
Interpreter::Match Interpreter::MatchColour(std::string_view held) {
  if (held.size() < 2 || held[1] != 'X') return Match::kText;
  for (std::size_t k = 2; k < held.size(); ++k) {
    if (HexValue(static_cast<unsigned char>(held[k])) < 0) return Match::kText;
  }
  return held.size() == 4 ? Match::kCode : Match::kPrefix;
}

// @POS:, one to ten digits, @.
Interpreter::Match Interpreter::MatchPos(std::string_view held) {
  constexpr std::string_view kPos = "@POS:";
  if (held.size() <= kPos.size()) {
    return kPos.substr(0, held.size()) == held ? Match::kPrefix : Match::kText;
  }
  if (held.substr(0, kPos.size()) != kPos) return Match::kText;
  std::size_t digits = 0;
  while (kPos.size() + digits < held.size() && IsDigit(held[kPos.size() + digits])) ++digits;
  const std::size_t after = kPos.size() + digits;
  if (after == held.size()) return digits <= kMaxPosDigits ? Match::kPrefix : Match::kText;
  const bool closed = after + 1 == held.size() && held[after] == '@' && digits > 0;
  return closed ? Match::kCode : Match::kText;
}

void Interpreter::Feed(const unsigned char* bytes, std::size_t size) {
  for (std::size_t k = 0; k < size && !ended_; ++k) Take(bytes[k]);
}

void Interpreter::Finish() {
  while (!ended_ && held_length_ > 0) {
    ReleaseHeldAsText();
    Drain();
  }
  if (row_written_) NextRow();
}

void Interpreter::Take(unsigned char byte) {
  pending_[0] = byte;
  pending_length_ = 1;
  Drain();
}

void Interpreter::Drain() {
  while (pending_length_ > 0 && !ended_) {
    const unsigned char byte = pending_[0];
    --pending_length_;
    std::memmove(pending_, pending_ + 1, pending_length_);
    Step(byte);
  }
}

void Interpreter::Step(unsigned char byte) {
  if (byte == kEndOfFile) {
    if (held_length_ == 0) {
      ended_ = true;
      return;
    }
    // What was held is text after all; it is read again, then the end.
    PutBack(&byte, 1);
    ReleaseHeldAsText();
    return;
  }
  if (held_length_ == 0) {
    if (byte == '@') {
      held_[held_length_++] = byte;
    } else {
      Byte(byte);
    }
    return;
  }
  held_[held_length_++] = byte;
  switch (Classify()) {
    case Match::kCode:
      Act();
      held_length_ = 0;
      break;
    case Match::kPrefix:
      break;
    case Match::kText:
      ReleaseHeldAsText();
      break;
  }
}

// The '@' that began what turned out not to be a code is text; the bytes after it are read
// again, since another code may start among them.
void Interpreter::ReleaseHeldAsText() {
  const unsigned char first = held_[0];
  PutBack(held_ + 1, held_length_ - 1);
  held_length_ = 0;
  Byte(first);
}

void Interpreter::PutBack(const unsigned char* bytes, std::size_t size) {
  std::memmove(pending_ + size, pending_, pending_length_);
  std::memcpy(pending_, bytes, size);
  pending_length_ += size;
}

Interpreter::Match Interpreter::Classify() const {
  const std::string_view held(reinterpret_cast<const char*>(held_), held_length_);
  Match best = Match::kText;
  for (const Match match : {MatchWord(held), MatchColour(held), MatchPos(held)}) {
    if (match == Match::kCode) return match;
    if (match == Match::kPrefix) best = match;
  }
  return best;
}

void Interpreter::Act() {
  const std::string_view held(reinterpret_cast<const char*>(held_), held_length_);
  if (held[1] == 'X') {
    background_ = static_cast<unsigned char>(HexValue(held_[2]));
    foreground_ = static_cast<unsigned char>(HexValue(held_[3]));
  } else if (held == "@CLS@") {
    ClearScreen();
  } else if (held.substr(0, 5) == "@POS:") {
    long long target = 0;
    for (std::size_t k = 5; k + 1 < held.size(); ++k) target = target * 10 + (held_[k] - '0');
    if (target < 1) target = 1;
    if (target > kScreenColumns) target = kScreenColumns;
    column_ = static_cast<int>(target);
  }
  // @POFF@ and @PON@ switch the board's page pause, which a screen does not have.
}

void Interpreter::Byte(unsigned char byte) {
  if (byte == '\r') {
    column_ = 1;
  } else if (byte == '\n') {
    // As on a terminal, a line feed after a glyph in column 80 leaves the cursor in column 80
    // of the next row rather than wrapping once more.
    if (column_ > kScreenColumns) column_ = kScreenColumns;
    NextRow();
  } else {
    Glyph(byte);
  }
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
  if (rows_given_) renderer_.Clear();
  rows_given_ = false;
}

void Interpreter::BlankRow() {
  row_ = ScreenRow{};
  row_written_ = false;
}

}  // namespace diz
