// Runs the built diz10ova-view through the end-to-end tests' sandbox, in a UTF-8 locale so that
// the terminal output's glyphs are the same everywhere.
#ifndef DIZ10OVA_TESTS_VIEWER_RUNNER_H_
#define DIZ10OVA_TESTS_VIEWER_RUNNER_H_

#include <cstdlib>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace diz {

// The viewer under test: the one built beside the tests, or DIZ10OVA_VIEW when set.
inline std::string ViewerUnderTest() {
  const char* viewer = std::getenv("DIZ10OVA_VIEW");
  return viewer != nullptr && *viewer != '\0' ? viewer : DIZ10OVA_VIEW_EXE;
}

// Named apart from the viewer's own RunViewer, which runs it in this process.
inline ToolResult RunViewerProgram(const ToolSandbox& sandbox, std::vector<std::string> arguments,
                                   ToolOptions options = {}) {
  options.executable = ViewerUnderTest();
  options.arguments = std::move(arguments);
  options.environment.push_back("LC_ALL=C.UTF-8");
  return sandbox.Run(options);
}

inline std::string ViewData(const std::string& name) {
  return std::string(DIZ10OVA_TEST_DATA) + "/view/" + name;
}

}  // namespace diz

#endif  // DIZ10OVA_TESTS_VIEWER_RUNNER_H_
