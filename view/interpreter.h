// The @-code interpreter: reads a display file's bytes as a BBS shows them to a caller and
// builds the 80-column screen they draw, handing each row to a Renderer once the cursor has
// left it for good.
//
// Only the row under the cursor can still change (@POS moves within the row, @CLS@ clears the
// screen and starts over at row 1), so that one row is all that is held: a file of any size is
// drawn in the same memory. Rows already handed on stay; every clear is passed on as Clear().
//
// Each byte is looked up once in a table of byte classes; an @-code is recognised by a small
// state machine, one step per byte, so that nothing is compared as a string.
#ifndef DIZ10OVA_VIEW_INTERPRETER_H_
#define DIZ10OVA_VIEW_INTERPRETER_H_

#include <cstddef>
#include <cstdint>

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

  // Where the code recogniser stands: what has been read since an '@'. kGround holds nothing.
  enum class State : std::uint8_t {
    kGround,
    kAt,         // @
    kX,          // @X
    kXHex,       // @X and one hexadecimal digit
    kC,          // @C
    kCl,         // @CL
    kCls,        // @CLS
    kP,          // @P
    kPo,         // @PO
    kPof,        // @POF
    kPoff,       // @POFF
    kPon,        // @PON
    kPos,        // @POS
    kPosColon,   // @POS:
    kPosDigits,  // @POS: and one to ten digits
    kDone        // not a place: what Advance returns for a code just completed
  };

 private:
  void Ground(unsigned char byte);
  void Recognise(unsigned char byte);
  State Advance(unsigned char byte);
  State AdvancePos(unsigned char byte);
  void ReleaseHeldAsText();
  void Glyph(unsigned char byte);
  void NextRow();
  void ClearScreen();
  void BlankRow();

  // Longest code: "@POS:", ten digits, "@".
  static constexpr std::size_t kHeldCapacity = 16;
  static constexpr int kMaxPosDigits = 10;

  Renderer& renderer_;
  ScreenRow row_ = {};
  bool row_written_ = false;      // a glyph stands on the row, so it is part of the screen
  std::uint64_t blank_rows_ = 0;  // rows passed over without a glyph, drawn once a later one is
  bool rows_given_ = false;       // a row went to the renderer since the screen was last cleared
  int column_ = 1;                // 1 to 80, or 81 after a glyph in column 80 until the next one
  unsigned char foreground_ = kLightGrey;
  unsigned char background_ = kBlack;
  State state_ = State::kGround;
  unsigned char held_[kHeldCapacity] = {};  // the bytes of a code being recognised, '@' first
  std::size_t held_length_ = 0;
  unsigned char pending_background_ = 0;  // @X's first digit
  std::uint64_t pos_ = 0;                 // @POS's digits so far
  int pos_digits_ = 0;
  bool ended_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_INTERPRETER_H_
