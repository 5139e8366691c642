#include "fake_env.h"

#include <cstring>

#include "platform/error_number.h"

namespace diz {
namespace {

constexpr Handle kInput = 0;
constexpr Handle kOutput = 1;
constexpr Handle kError = 2;

}  // namespace

void FakeEnv::FailOn(const std::string& operation, const std::string& path, int number, int after) {
  faults_[operation + "\n" + path] = {number, after};
}

int FakeEnv::Injected(const std::string& operation, const std::string& path) {
  auto found = faults_.find(operation + "\n" + path);
  if (found == faults_.end()) return 0;
  if (found->second.after > 0) {
    --found->second.after;
    return 0;
  }
  return found->second.number;
}

std::string& FakeEnv::Contents(const Open& open) {
  if (open.path == "temporary") return temporary;
  if (!open.path.empty()) return files[open.path];
  switch (open.stream) {
    case Stream::kInput:
      return standardInput;
    case Stream::kOutput:
      return standardOutput;
    case Stream::kError:
      break;
  }
  return standardError;
}

int FakeEnv::OpenForReading(const char* path, Handle* handle) {
  if (const int error = Injected("open", path)) return error;
  if (files.find(path) == files.end()) return kFileNotFound;
  *handle = next_++;
  open_[*handle] = {path, Stream::kInput, 0};
  return 0;
}

int FakeEnv::CreateForWriting(const char* path, Handle* handle) {
  if (const int error = Injected("create", path)) return error;
  files[path].clear();
  *handle = next_++;
  open_[*handle] = {path, Stream::kOutput, 0};
  return 0;
}

int FakeEnv::CreateTemporary(Handle* handle, const char** place) {
  *place = "/fake-tmp";
  if (const int error = Injected("temporary", "temporary")) return error;
  temporary.clear();
  *handle = next_++;
  open_[*handle] = {"temporary", Stream::kOutput, 0};
  return 0;
}

Handle FakeEnv::StandardStream(Stream stream) {
  const Handle handle = stream == Stream::kInput    ? kInput
                        : stream == Stream::kOutput ? kOutput
                                                    : kError;
  if (open_.find(handle) == open_.end()) open_[handle] = {"", stream, 0};
  return handle;
}

int FakeEnv::Read(Handle handle, void* buffer, std::size_t size, std::size_t* count) {
  Open& open = open_.at(handle);
  if (const int error = Injected("read", open.path)) return error;
  const std::string& contents = Contents(open);
  std::size_t n = contents.size() - open.position;
  if (n > size) n = size;
  if (n > readChunk) n = readChunk;
  std::memcpy(buffer, contents.data() + open.position, n);
  open.position += n;
  *count = n;
  return 0;
}

int FakeEnv::Write(Handle handle, const void* buffer, std::size_t size) {
  Open& open = open_.at(handle);
  if (const int error = Injected("write", open.path)) return error;
  std::string& contents = Contents(open);
  const bool counted = !open.path.empty();
  std::size_t kept = size;
  if (counted && contents.size() + size > diskSpace) {
    kept = diskSpace > contents.size() ? diskSpace - contents.size() : 0;
  }
  contents.append(static_cast<const char*>(buffer), kept);
  return kept < size ? kDiskWriteError : 0;
}

int FakeEnv::Rewind(Handle handle, std::int64_t offset) {
  Open& open = open_.at(handle);
  if (const int error = Injected("rewind", open.path)) return error;
  open.position = static_cast<std::size_t>(offset);
  return 0;
}

int FakeEnv::Close(Handle handle) {
  const Open open = open_.at(handle);
  if (const int error = Injected("close", open.path)) return error;
  open_.erase(handle);
  ++closedHandles;
  return 0;
}

int FakeEnv::Map(Handle handle, std::int64_t offset, std::size_t size, const unsigned char** view,
                 std::size_t* count) {
  const Open& open = open_.at(handle);
  if (!mappable || open.path.empty() || open.path == "temporary") return kNotMappable;
  if (const int error = Injected("read", open.path)) return error;
  const std::string& contents = Contents(open);
  const auto from = static_cast<std::size_t>(offset);
  const std::size_t left = from < contents.size() ? contents.size() - from : 0;
  *view = reinterpret_cast<const unsigned char*>(contents.data()) + (left != 0 ? from : 0);
  *count = left < size ? left : size;
  return 0;
}

bool FakeEnv::IsRegularFile(Handle handle, std::int64_t* offset) {
  const Open& open = open_.at(handle);
  *offset = static_cast<std::int64_t>(open.position);
  return open.path.empty() ? standardInputIsRegular : true;
}

bool FakeEnv::IsTerminal(Handle handle) { return handle == kError && standardErrorIsTerminal; }

const char* FakeEnv::Variable(const char* name) {
  const auto found = variables.find(name);
  return found == variables.end() ? nullptr : found->second.c_str();
}

void FakeEnv::Exit(int code) { throw ExitCalled{code}; }

}  // namespace diz
