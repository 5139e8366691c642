// Facts of the PC's text screen and text files that the tool and the viewer share: the 16
// text colours, their order in ANSI colour sequences, how a VGA shows them, and the byte that
// ends a DOS text file.
#ifndef DIZ10OVA_PLATFORM_PC_TEXT_H_
#define DIZ10OVA_PLATFORM_PC_TEXT_H_

namespace diz {

// The PC text colours, 0 to 15, as a text screen's attribute byte holds them.
constexpr unsigned char kBlack = 0;
constexpr unsigned char kBlue = 1;
constexpr unsigned char kCyan = 3;
constexpr unsigned char kRed = 4;
constexpr unsigned char kLightGrey = 7;
constexpr unsigned char kDarkGrey = 8;

// ANSI colour numbers of the PC colours 0 to 7: the PC counts blue, green, red, the ANSI order
// red, green, blue. Colours 8 to 15 are the same eight, bright.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR parameter that shows a PC colour as the foreground, 30 to 37, the bright ones 90 to
// 97; or as the background, 40 to 47 and 100 to 107.
constexpr int AnsiForeground(int colour) { return (colour < 8 ? 30 : 90) + kAnsiOfPc[colour & 7]; }
constexpr int AnsiBackground(int colour) { return AnsiForeground(colour) + 10; }

// The 16 colours as a VGA shows them, as HTML colours.
constexpr const char* kVgaPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Ctrl-Z, with which DOS programs end a text file: nothing after it is read.
constexpr unsigned char kEndOfText = 0x1A;

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_PC_TEXT_H_
