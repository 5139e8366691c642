#include "view/viewer.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "view/ansi_renderer.h"
#include "view/ansilove_library.h"
#include "view/byte_sink.h"
#include "view/html_renderer.h"
#include "view/interpreter.h"
#include "view/options.h"
#include "view/picture_file.h"
#include "view/plain_renderer.h"
#include "view/png_renderer.h"
#include "view/terminal_renderer.h"

namespace diz {
namespace {

constexpr char kProgram[] = "diz10ova-view";
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void WriteError(Env& env, std::string_view text) {
  (void)env.Write(env.StandardStream(Stream::kError), text.data(), text.size());
}

// "diz10ova-view: NAME: REASON", in the words of the system where it has them.
int Fail(Env& env, const char* name, int number) {
  std::string message = std::string(kProgram) + ": " + name + ": ";
  if (const char* reason = env.LastErrorText()) {
    message += reason;
  } else {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    message += "error " + std::string(digits, result.ptr);
  }
  message += '\n';
  WriteError(env, message);
  return kExitFailure;
}

int FailWith(Env& env, const char* name, const char* reason) {
  WriteError(env, std::string(kProgram) + ": " + name + ": " + reason + "\n");
  return kExitFailure;
}

// A failed write of the output. A reader that went away (`diz10ova-view FILE | head`) has
// all it wanted: the viewer ends quietly, with success, as a filter does.
int FailOutput(Env& env, const char* output_name, const ByteSink& out) {
  if (const char* refusal = out.refusal()) return FailWith(env, output_name, refusal);
  if (env.LastFailureWasClosedPipe()) return kExitSuccess;
  return Fail(env, output_name, out.error());
}

// The last part of a path, for the HTML page's title.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') base = c + 1;
  }
  return base;
}

// Draws everything read from `input` (named `name`) through `renderer` into `out`, whose
// output `output_name` names; returns the exit code.
int Show(Env& env, Handle input, const char* name, const char* output_name, Renderer& renderer,
         ByteSink& out) {
  Interpreter interpreter(renderer);
  static unsigned char buffer[131072];
  while (!interpreter.ended()) {
    std::size_t count = 0;
    if (const int error = env.Read(input, buffer, sizeof buffer, &count); error != 0) {
      return Fail(env, name, error);
    }
    if (count == 0) break;
    interpreter.Feed(buffer, count);
    if (out.error() != 0) return FailOutput(env, output_name, out);
  }
  interpreter.Finish();
  if (const char* problem = renderer.Finish()) return FailWith(env, output_name, problem);
  if (out.Close() != 0 || out.refusal() != nullptr) return FailOutput(env, output_name, out);
  return kExitSuccess;
}

// Whether the open file `input` is also `other`; false when either is no regular file or
// cannot be asked.
bool IsSameFile(Env& env, Handle input, Handle other) {
  FileIdentity a;
  FileIdentity b;
  return env.IdentifyFile(input, &a) && env.IdentifyFile(other, &b) && IsSameIdentity(a, b);
}

// `encoding` is that of the terminal the text outputs write for.
std::unique_ptr<Renderer> MakeRenderer(const ViewOptions& options, const AnsiloveLibrary& ansilove,
                                       GlyphEncoding encoding, const char* title, ByteSink& out) {
  switch (options.output) {
    case ViewOutput::kTerminal:
      return std::make_unique<TerminalRenderer>(out, encoding);
    case ViewOutput::kPlain:
      return std::make_unique<PlainRenderer>(out, encoding);
    case ViewOutput::kAnsi:
      return std::make_unique<AnsiRenderer>(out);
    case ViewOutput::kHtml:
      return std::make_unique<HtmlRenderer>(out, title);
    case ViewOutput::kPng:
      return std::make_unique<PngRenderer>(out, ansilove);
    case ViewOutput::kHelp:
    case ViewOutput::kVersion:
      break;
  }
  return nullptr;
}

// Shows `input` in the picture file that --png names, which is checked before a byte is read.
int ShowInFile(Env& env, const ViewOptions& options, const AnsiloveLibrary& ansilove, Handle input,
               const char* name, const char* title) {
  PictureFile out(env, options.png);
  const std::unique_ptr<Renderer> renderer =
      MakeRenderer(options, ansilove, LocaleGlyphEncoding(env), title, out);
  if (!out.Check(input)) return FailOutput(env, options.png, out);
  const int code = Show(env, input, name, options.png, *renderer, out);
  if (code != kExitSuccess) return code;
  return out.Commit() ? kExitSuccess : FailOutput(env, options.png, out);
}

// Shows `input` on standard output. Taking the console lets the system make it ready for
// colour sequences (a Windows console turns on their processing). The system's own console is
// written through its calls, in code page 437 glyphs that it shows in its own code page; any
// other terminal gets the bytes of its locale.
int ShowOnStandardOutput(Env& env, const ViewOptions& options, const AnsiloveLibrary& ansilove,
                         Handle input, const char* name, const char* title) {
  const Handle standard_output = env.StandardStream(Stream::kOutput);
  Console console;
  if ((options.output == ViewOutput::kTerminal || options.output == ViewOutput::kPlain) &&
      env.IsTerminal(standard_output)) {
    console.AttachToStandardOutput(env);
  }
  if (console.active() && console.native()) {
    ConsoleSink out(console);
    const std::unique_ptr<Renderer> renderer =
        MakeRenderer(options, ansilove, GlyphEncoding::kCp437, title, out);
    return Show(env, input, name, "standard output", *renderer, out);
  }
  HandleSink out(env, standard_output);
  const std::unique_ptr<Renderer> renderer =
      MakeRenderer(options, ansilove, LocaleGlyphEncoding(env), title, out);
  return Show(env, input, name, "standard output", *renderer, out);
}

int Usage(Env& env, const char* problem, const ViewOptions& options) {
  std::string message;
  if (problem != nullptr) {
    message = std::string(kProgram) + ": " + problem;
    if (options.unknown != nullptr) message += std::string(" '") + options.unknown + "'";
    message += "\n";
  }
  message += kViewUsage;
  WriteError(env, message);
  return kExitUsage;
}

int Print(Env& env, const std::string& text) {
  HandleSink out(env, env.StandardStream(Stream::kOutput));
  out.Write(text);
  return out.Close() != 0 ? FailOutput(env, "standard output", out) : kExitSuccess;
}

int Run(Env& env, int argc, const char* const* argv) {
  ViewOptions options;
  if (const char* problem = ParseViewOptions(argc, argv, &options)) {
    return Usage(env, problem, options);
  }
  if (options.output == ViewOutput::kHelp) return Print(env, kViewUsage);
  if (options.output == ViewOutput::kVersion) {
    return Print(env, std::string(kProgram) + " " + DIZ10OVA_VERSION + "\n");
  }
  const Handle standard_output = env.StandardStream(Stream::kOutput);
  const bool picture = options.output == ViewOutput::kPng;
  AnsiloveLibrary ansilove;
  if (picture) {
    if (const char* problem = LoadAnsilove(env, &ansilove)) return FailWith(env, "--png", problem);
  }
  const bool picture_file = picture && std::strcmp(options.png, "-") != 0;
  if (picture && !picture_file && env.IsTerminal(standard_output)) {
    return FailWith(env, "standard output",
                    "is a terminal; --png - writes a picture to a file "
                    "or a pipe only");
  }

  const bool from_input = options.file[0] == '\0';
  const char* name = from_input ? "standard input" : options.file;
  Handle input = env.StandardStream(Stream::kInput);
  // Nothing to show and someone at the keyboard: the run would wait for typing unasked.
  if (!options.fileGiven && env.IsTerminal(input)) return Usage(env, nullptr, options);
  if (!from_input) {
    if (const int error = env.OpenForReading(options.file, &input); error != 0) {
      return Fail(env, name, error);
    }
  }
  // Output appended to the very file being read would be read again, without end.
  if (!picture_file && IsSameFile(env, input, standard_output)) {
    return FailWith(env, name, "is also standard output; it is never written into");
  }

  const char* title = from_input ? name : BaseName(name);
  const int code = picture_file ? ShowInFile(env, options, ansilove, input, name, title)
                                : ShowOnStandardOutput(env, options, ansilove, input, name, title);
  if (!from_input) (void)env.Close(input);
  return code;
}

}  // namespace

int RunViewer(Env& env, int argc, const char* const* argv) {
  // Only a picture's screen grows with the file, and a limit such as ulimit -v can leave too
  // little room for it. The run ends with one line; a new picture file is removed on the way.
  try {
    return Run(env, argc, argv);
  } catch (const std::bad_alloc&) {
    WriteError(env, "diz10ova-view: not enough memory\n");
    return kExitFailure;
  }
}

}  // namespace diz
