/*
 * Turns the argument vector into a ViewOptions in one pass, looking each option up in a table of
 * flags. ParseViewOptions stops at the first problem and returns its text, and the fields set
 * before that stay set. File names are kept as pointers into argv, so argv must outlive the
 * options.
 */
#include "view/options.h"

#include <cstring>

namespace diz {
namespace {

struct Flag {
  const char* name;
  ViewOutput output;
};

constexpr Flag kFlags[] = {
    {"--plain", ViewOutput::kPlain},     {"--ansi", ViewOutput::kAnsi},
    {"--html", ViewOutput::kHtml},       {"--png", ViewOutput::kPng},
    {"--help", ViewOutput::kHelp},       {"-h", ViewOutput::kHelp},
    {"--version", ViewOutput::kVersion},
};

}  // namespace

const char kViewUsage[] =
    "Usage: diz10ova-view [OPTION] [FILE]\n"
    "Shows a display file with @-codes (FILE, or standard input when FILE is absent or -)\n"
    "on an 80-column PC text screen, as a BBS shows it to its callers.\n"
    "\n"
    "  (no option)  the screen with its colours, as terminal sequences\n"
    "  --plain      the screen's text alone\n"
    "  --ansi       an ANSI-BBS stream in code page 437 (a .ANS file)\n"
    "  --html       one self-contained HTML page\n"
    "  --png PNG    a picture of the last screen, written to the file PNG\n"
    "               (or to standard output for -, when that is not a terminal)\n"
    "  -h, --help   this text\n"
    "  --version    the program's version\n";

namespace {

// The flag `argument` names, with the value of a --png=FILE; nullptr for none.
const Flag* FindFlag(const char* argument, const char** value) {
  for (const Flag& flag : kFlags) {
    const std::size_t length = std::strlen(flag.name);
    if (std::strcmp(argument, flag.name) == 0) return &flag;
    // For --png=a.png the length is 5, argument[5] is '=' and the value starts at a.png. The test
    // for '=' keeps --pngx from matching.
    if (flag.output == ViewOutput::kPng && std::strncmp(argument, flag.name, length) == 0 &&
        argument[length] == '=') {
      *value = argument + length + 1;
      return &flag;
    }
  }
  return nullptr;
}

}  // namespace

const char* ParseViewOptions(int argc, const char* const* argv, ViewOptions* options) {
  bool output_given = false;
  bool file_given = false;
  bool options_end = false;
  for (int k = 1; k < argc; ++k) {
    const char* argument = argv[k];
    if (!options_end && std::strcmp(argument, "--") == 0) {
      options_end = true;
      continue;
    }
    // A lone - is a FILE, as its second character is the terminating NUL. After -- even --plain is
    // a file name.
    if (options_end || argument[0] != '-' || argument[1] == '\0') {
      if (file_given) return "only one FILE can be shown at a time";
      file_given = true;
      options->fileGiven = true;
      options->file = std::strcmp(argument, "-") == 0 ? "" : argument;
      continue;
    }
    const char* png = nullptr;
    const Flag* found = FindFlag(argument, &png);
    if (found == nullptr) {
      options->unknown = argument;
      return "unknown option";
    }
    // The same flag twice, as in --ansi --ansi, is refused too.
    if (output_given) return "only one output option can be given";
    output_given = true;
    options->output = found->output;
    if (found->output != ViewOutput::kPng) continue;
    // The next argument is taken whatever it looks like: --png - means standard output, --png
    // --ansi a file called --ansi. With --png= the value is an empty string rather than nullptr,
    // so nothing is taken and the check below reports it.
    if (png == nullptr && k + 1 < argc) png = argv[++k];
    if (png == nullptr || png[0] == '\0') return "--png needs the picture's file name";
    options->png = png;
  }
  return nullptr;
}

}  // namespace diz
