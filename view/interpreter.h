// The @-code interpreter: reads a display file's bytes as a BBS shows them to a caller and
// builds the 80-column screen they draw, handing each row to a Renderer once the cursor has
// left it for good.
//
// Only the row under the cursor can still change (@POS moves within the row, @CLS@ clears the
// screen and starts over at row 1), so that one row is all that is held: a file of any size is
// drawn in the same memory. Rows already handed on stay; a clear is passed on as Clear().
#ifndef DIZ10OVA_VIEW_INTERPRETER_H_
#define DIZ10OVA_VIEW_INTERPRETER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "view/renderer.h"
#include "view/screen_row.h"

namespace diz {

class Interpreter {
 public:
  explicit Interpreter(Renderer& renderer) : renderer_(renderer) {}
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // The next bytes of the file, in any chunks.
  void Feed(const unsigned char* bytes, std::size_t size);
  // The physical end of the file: what is held is drawn and the last row handed on.
  void Finish();

  // Whether a 0x1A byte has ended the file; later bytes are ignored.
  bool ended() const { return ended_; }

 private:
  enum class Match { kCode, kPrefix, kText };

  void Take(unsigned char byte);
  void Drain();
  void Step(unsigned char byte);
  void ReleaseHeldAsText();
  void PutBack(const unsigned char* bytes, std::size_t size);
  Match Classify() const;
  static Match MatchWord(std::string_view held);
  static Match MatchColour(std::string_view held);
  static Match MatchPos(std::string_view held);
  void Act();
  void Byte(unsigned char byte);
  void Glyph(unsigned char byte);
  void NextRow();
  void ClearScreen();
  void BlankRow();

  // Longest code: "@POS:", ten digits, "@".
  static constexpr std::size_t kHeldCapacity = 16;

  Renderer& renderer_;
  ScreenRow row_ = {};
  bool row_written_ = false;      // a glyph stands on the row, so it is part of the screen
  std::uint64_t blank_rows_ = 0;  // rows passed over without a glyph, drawn once a later one is
  bool rows_given_ = false;       // a row went to the renderer since the screen was last cleared
  int column_ = 1;                // 1 to 80, or 81 after a glyph in column 80 until the next one
  unsigned char foreground_ = kLightGrey;
  unsigned char background_ = kBlack;
  unsigned char held_[kHeldCapacity] = {};  // bytes that may yet be an @-code
  std::size_t held_length_ = 0;
  // Bytes to read before the next one of the file: those after the '@' of a held sequence that
  // turned out to be text. Held and pending bytes together never pass kHeldCapacity + 1.
  unsigned char pending_[2 * kHeldCapacity] = {};
  std::size_t pending_length_ = 0;
  bool ended_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_INTERPRETER_H_
