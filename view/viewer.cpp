#include "view/viewer.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/same_file.h"
#include "view/ansi_renderer.h"
#include "view/byte_sink.h"
#include "view/html_renderer.h"
#include "view/interpreter.h"
#include "view/options.h"
#include "view/plain_renderer.h"
#include "view/png_renderer.h"
#include "view/terminal_renderer.h"

#ifndef DIZ10OVA_VERSION
#define DIZ10OVA_VERSION "unknown"
#endif

namespace diz {
namespace {

constexpr char kProgram[] = "diz10ova-view";
constexpr int kFailed = 1;
constexpr int kUsage = 2;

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
  return kFailed;
}

int FailWith(Env& env, const char* name, const char* reason) {
  WriteError(env, std::string(kProgram) + ": " + name + ": " + reason + "\n");
  return kFailed;
}

// The last part of a path, for the HTML page's title.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') base = c + 1;
  }
  return base;
}

}  // namespace

namespace {

// Draws everything read from `input` (named `name`) through `renderer`, whose output
// `output_name` names; returns the exit code.
int Show(Env& env, Handle input, const char* name, const char* output_name, Renderer& renderer,
         StandardOutputSink& out, const Console& console) {
  Interpreter interpreter(renderer);
  static unsigned char buffer[65536];
  while (!interpreter.ended()) {
    std::size_t count = 0;
    if (const int error = env.Read(input, buffer, sizeof buffer, &count); error != 0) {
      return Fail(env, name, error);
    }
    if (count == 0) break;
    interpreter.Feed(buffer, count);
    if (out.failed() || console.failed()) return Fail(env, "standard output", 0);
  }
  interpreter.Finish();
  if (const char* problem = renderer.Finish()) return FailWith(env, output_name, problem);
  out.Flush();
  if (out.failed() || console.failed()) return Fail(env, "standard output", 0);
  return 0;
}

int WritePicture(Env& env, const char* path, const std::string& png) {
  Handle file;
  if (const int error = env.CreateForWriting(path, &file); error != 0) {
    return Fail(env, path, error);
  }
  if (const int error = env.Write(file, png.data(), png.size()); error != 0) {
    (void)env.Close(file);
    return Fail(env, path, error);
  }
  if (const int error = env.Close(file); error != 0) return Fail(env, path, error);
  return 0;
}

std::unique_ptr<Renderer> MakeRenderer(const ViewOptions& options, const char* title,
                                       Console& console, StandardOutputSink& out) {
  switch (options.output) {
    case ViewOutput::kTerminal:
      return std::make_unique<TerminalRenderer>(console);
    case ViewOutput::kPlain:
      return std::make_unique<PlainRenderer>(console);
    case ViewOutput::kAnsi:
      return std::make_unique<AnsiRenderer>(out);
    case ViewOutput::kHtml:
      return std::make_unique<HtmlRenderer>(out, title);
    case ViewOutput::kPng:
      return std::make_unique<PngRenderer>();
    case ViewOutput::kHelp:
    case ViewOutput::kVersion:
      break;
  }
  return nullptr;
}

int Usage(Env& env, const char* problem, const ViewOptions& options) {
  std::string message = std::string(kProgram) + ": " + problem;
  if (options.unknown != nullptr) message += std::string(" '") + options.unknown + "'";
  message += "\n";
  message += kViewUsage;
  WriteError(env, message);
  return kUsage;
}

int Print(Env& env, StandardOutputSink& out, const std::string& text) {
  out.Write(text);
  out.Flush();
  return out.failed() ? Fail(env, "standard output", 0) : 0;
}

}  // namespace

int RunViewer(Env& env, int argc, const char* const* argv) {
  ViewOptions options;
  if (const char* problem = ParseViewOptions(argc, argv, &options)) {
    return Usage(env, problem, options);
  }
  StandardOutputSink out(env);
  if (options.output == ViewOutput::kHelp) return Print(env, out, kViewUsage);
  if (options.output == ViewOutput::kVersion) {
    return Print(env, out, std::string(kProgram) + " " + DIZ10OVA_VERSION + "\n");
  }
  const bool picture = options.output == ViewOutput::kPng;
  if (picture && !PngRenderer::Available()) {
    return FailWith(env, "--png", "this diz10ova-view was built without libansilove");
  }

  const bool from_input = options.file[0] == '\0';
  const char* name = from_input ? "standard input" : options.file;
  Handle input = env.StandardStream(Stream::kInput);
  if (!from_input) {
    if (const int error = env.OpenForReading(options.file, &input); error != 0) {
      return Fail(env, name, error);
    }
  }
  // Output appended to the very file being read would be read again, without end.
  if (!picture && IsSameFile(input, env.StandardStream(Stream::kOutput))) {
    return FailWith(env, name, "is also standard output; it is never written into");
  }
  if (picture && IsSameFile(input, options.png)) {
    return FailWith(env, options.png, "is the file being shown; it is never written into");
  }

  Console console;
  if (options.output == ViewOutput::kTerminal || options.output == ViewOutput::kPlain) {
    console.AttachOutput(env);
  }
  const std::unique_ptr<Renderer> renderer =
      MakeRenderer(options, from_input ? name : BaseName(name), console, out);
  if (const int code = Show(env, input, name, picture ? options.png : "standard output", *renderer,
                            out, console);
      code != 0) {
    return code;
  }
  if (!from_input) (void)env.Close(input);
  if (picture) return WritePicture(env, options.png, static_cast<PngRenderer&>(*renderer).png());
  return 0;
}

}  // namespace diz
