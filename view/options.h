// The viewer's command line: diz10ova-view [OPTION] [FILE], at most one output option.
#ifndef DIZ10OVA_VIEW_OPTIONS_H_
#define DIZ10OVA_VIEW_OPTIONS_H_

namespace diz {

enum class ViewOutput { kTerminal, kPlain, kAnsi, kHtml, kPng, kHelp, kVersion };

struct ViewOptions {
  ViewOutput output = ViewOutput::kTerminal;
  const char* file = "";          // "" for standard input, as "-" is
  bool fileGiven = false;         // FILE, or "-", was on the command line
  const char* png = nullptr;      // the picture's path with --png; "-" for standard output
  const char* unknown = nullptr;  // the option not understood, for the message
};

// Reads argv[1] to argv[argc - 1]; returns nullptr, or what is wrong with them for the usage
// message.
const char* ParseViewOptions(int argc, const char* const* argv, ViewOptions* options);

extern const char kViewUsage[];

}  // namespace diz

#endif  // DIZ10OVA_VIEW_OPTIONS_H_
