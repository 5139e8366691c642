#include "view/png_renderer.h"

#ifdef DIZ10OVA_WITH_ANSILOVE
#include <ansilove.h>
#endif

namespace diz {

#ifdef DIZ10OVA_WITH_ANSILOVE

bool PngRenderer::Available() { return true; }

const char* PngRenderer::Finish() {
  ansi_.Finish();
  static char message[256];
  ansilove_ctx context;
  ansilove_options options;
  if (ansilove_init(&context, &options) != 0) return "libansilove could not start";
  // The stream is handed over in memory; maplen 0 tells the library it did not map it.
  std::string stream = stream_.bytes();
  if (stream.empty()) stream = "\r\n";  // the library refuses nothing at all: one blank row
  context.buffer = reinterpret_cast<uint8_t*>(stream.data());
  context.length = stream.size();
  context.maplen = 0;
  options.icecolors = true;
  options.columns = kScreenColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  const char* failure = nullptr;
  if (ansilove_ansi(&context, &options) != 0) {
    const char* reason = ansilove_error(&context);
    message[0] = '\0';
    std::string text = std::string("libansilove: ") + (reason != nullptr ? reason : "failed");
    text.copy(message, sizeof message - 1);
    message[text.size() < sizeof message - 1 ? text.size() : sizeof message - 1] = '\0';
    failure = message;
  } else {
    png_.assign(reinterpret_cast<const char*>(context.png.buffer),
                static_cast<std::size_t>(context.png.length));
  }
  context.buffer = nullptr;
  ansilove_clean(&context);
  return failure;
}

#else

bool PngRenderer::Available() { return false; }

const char* PngRenderer::Finish() {
  return "this diz10ova-view was built without libansilove and cannot draw pictures";
}

#endif

}  // namespace diz
