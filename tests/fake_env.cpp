/*
 * Carries out each file, console and thread call of the program on strings in memory. An opened
 * handle leads through `open_` to a path or stream, a position and flags, and `Contents` turns
 * that into the string that holds the bytes. Operations that can be made to fail ask `Injected`
 * before they change a file. `Read` and `Map` also pass through `CountForCut`, which may shorten
 * the file under them, and then `NoteIfCut`, which records whether the reader could have noticed.
 * A handle has to be open when it is used for file work, since `open_.at` throws for any other.
 */
#include "fake_env.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/error_number.h"

namespace diz {
namespace {

// Opened files are numbered from 100 up (`next_`), so they cannot collide with these three.
constexpr Handle kInput = 0;
constexpr Handle kOutput = 1;
constexpr Handle kError = 2;

// The operations that FailOn can fail, each checked by Injected where this env carries it out.
const char* const kOperations[] = {"open",  "create", "lock",      "truncate", "read",
                                   "write", "close",  "temporary", "rewind",   "map",
                                   "unmap", "rename", "remove"};

// Asked by `FailOn` and by `Injected`, so a name missing from the table throws whether a test or a
// method of this env uses it.
void CheckOperation(const std::string& operation) {
  if (std::find(std::begin(kOperations), std::end(kOperations), operation) ==
      std::end(kOperations)) {
    throw std::invalid_argument("FakeEnv has no operation \"" + operation + "\"");
  }
}

}  // namespace

NativeConsole::Taken FakeNativeConsole::Take(Handle handle) {
  takenHandle = handle;
  return taken;
}

bool FakeNativeConsole::Write(const char* bytes, std::size_t length) {
  return Note("write " + std::string(bytes, length));
}

bool FakeNativeConsole::MoveTo(int column, int row) {
  return Note("move " + std::to_string(column) + " " + std::to_string(row));
}

bool FakeNativeConsole::SetForeground(int colour) {
  return Note("foreground " + std::to_string(colour));
}

bool FakeNativeConsole::Note(const std::string& call) {
  // The first word decides: "move 21 2" is matched as "move", and "clear", which has no space, is
  // matched whole. A failed call leaves no note in `calls`.
  if (!failing.empty() && call.substr(0, call.find(' ')) == failing) return false;
  calls += call + "\n";
  return true;
}

void FakeEnv::FailOn(const std::string& operation, const std::string& path, int number, int after) {
  CheckOperation(operation);
  // One fault is kept per operation and path, so a second call for the same pair replaces the
  // first, its countdown included.
  faults_[operation + "\n" + path] = {number, after};
}

// Counts down the successes still allowed, then fails for good: with `after` 2, the first two
// calls return 0 and the third and all later ones return the number.
int FakeEnv::Injected(const std::string& operation, const std::string& path) {
  CheckOperation(operation);
  auto found = faults_.find(operation + "\n" + path);
  if (found == faults_.end()) return 0;
  if (found->second.after > 0) {
    --found->second.after;
    return 0;
  }
  return found->second.number;
}

// Gives the string itself, not a copy, so callers can change the file through it. The temporary
// file is told by its path alone, before `files` is looked at.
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
  // The fault comes before the lookup, so a test can choose the error even for a path that does
  // not exist.
  if (const int error = Injected("open", path)) return error;
  if (files.find(path) == files.end()) return kFileNotFound;
  *handle = next_++;
  open_[*handle] = {path, Stream::kInput, 0};
  return 0;
}

int FakeEnv::OpenForWriting(const char* path, Handle* handle) {
  if (const int error = Injected("create", path)) return error;
  // Makes an empty file if there is none, but leaves the bytes of an existing one: emptying it is
  // left to `Truncate`.
  files[path];
  *handle = next_++;
  open_[*handle] = {path, Stream::kOutput, 0};
  return 0;
}

int FakeEnv::Lock(Handle handle) {
  Open& open = open_.at(handle);
  if (const int error = Injected("lock", open.path)) return error;
  // Runs before the handle counts as locked, so changes made here stand for those of the earlier
  // holder.
  if (whileLockWaited) whileLockWaited(*this);
  open.locked = true;
  return 0;
}

int FakeEnv::Truncate(Handle handle) {
  Open& open = open_.at(handle);
  if (const int error = Injected("truncate", open.path)) return error;
  if (open.path.empty()) return 0;
  if (!open.locked) ++unlockedChanges;
  // Cuts at the handle's position, which is 0 just after opening, so a cut made then empties the
  // file.
  files[open.path].resize(open.position);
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

int FakeEnv::CreateBeside(const char* path, char* name, std::size_t size, Handle* handle) {
  const std::string made = std::string(path) + ".new";
  // Leaves room for the ending zero, which `copy` does not write: "TOP.BBS.new" has 11 characters
  // and needs a `size` of 12.
  if (made.size() >= size) return kPathNotFound;
  made.copy(name, size);
  name[made.size()] = '\0';
  if (files.count(made) != 0) return kAccessDenied;
  return OpenForWriting(name, handle);
}

int FakeEnv::Rename(const char* from, const char* to) {
  if (const int error = Injected("rename", to)) return error;
  const auto found = files.find(from);
  if (found == files.end()) return kFileNotFound;
  // Adding a key to a `std::map` leaves its iterators valid, so `found` can still be erased
  // afterwards. A file already under the new name is replaced.
  files[to] = std::move(found->second);
  files.erase(found);
  // The name now leads to the file that had the other.
  identities_.erase(to);
  if (const auto identity = identities_.find(from); identity != identities_.end()) {
    identities_[to] = identity->second;
    identities_.erase(identity);
  }
  return 0;
}

int FakeEnv::Remove(const char* path) {
  if (const int error = Injected("remove", path)) return error;
  return files.erase(path) != 0 ? 0 : kFileNotFound;
}

Handle FakeEnv::StandardStream(Stream stream) {
  const Handle handle = stream == Stream::kInput    ? kInput
                        : stream == Stream::kOutput ? kOutput
                                                    : kError;
  // Made on the first request only; later ones keep the entry, so standard input goes on from
  // where it was read to.
  if (open_.find(handle) == open_.end()) open_[handle] = {"", stream, 0};
  return handle;
}

void FakeEnv::CountForCut(const Open& open) {
  // All three standard streams have the empty path, so the stream must be checked too, or writes
  // to the others' handles would pass for the log.
  if (open.path != cutFile || (open.path.empty() && open.stream != Stream::kInput)) return;
  // Counting starts at 1, so a `cutAfter` of 0 never matches. The cut is made inside the matching
  // call, before that call takes its bytes, which therefore come from the shortened file.
  if (++cutFileCalls != cutAfter) return;
  std::string& contents = Contents(open);
  uncut_ = contents;
  if (cutTo < contents.size()) contents.resize(cutTo);
  for (auto& [handle, other] : open_) {
    if (other.path == open.path && other.stream == open.stream) other.cutUnder = true;
  }
  // As the system's pages of 4 KiB: the bytes past the cut read as zeros, and only a page
  // wholly past it is lost, which the system reports; the rest of the cut's own page is not.
  constexpr std::size_t kPage = 4096;
  for (auto& [at, view] : views_) {
    if (view.path != cutFile || view.count <= cutTo) continue;
    for (std::size_t k = cutTo; k < view.count; ++k) view.bytes[k] = 0;
    // Rounds the cut up to a page end: cut to 5000, the limit is 8192, so a view of 8192 bytes is
    // not lost and one of 8193 is.
    view.lost = (cutTo + kPage - 1) / kPage * kPage < view.count;
  }
}

void FakeEnv::NoteIfCut(const Open& open, std::size_t at, std::size_t wanted, std::size_t got) {
  if (!open.cutUnder) return;
  // What the whole file would have given: of 100 bytes, a read of 50 at 80 had 20 to get, so 5
  // meets the cut. At the old end it had 0, and an empty read there shows nothing.
  const std::size_t had = at < uncut_.size() ? std::min(wanted, uncut_.size() - at) : 0;
  if (got < had) cutMet = true;
}

int FakeEnv::Read(Handle handle, void* buffer, std::size_t size, std::size_t* count) {
  Open& open = open_.at(handle);
  if (const int error = Injected("read", open.path)) return error;
  CountForCut(open);
  const std::string& contents = Contents(open);
  const std::size_t wanted = std::min(size, readChunk);
  // The test keeps the unsigned subtraction from wrapping when a cut has left the position past
  // the end; the read then gives 0 bytes, as at any end of file.
  std::size_t n = contents.size() > open.position ? contents.size() - open.position : 0;
  if (n > wanted) n = wanted;
  std::memcpy(buffer, contents.data() + std::min(open.position, contents.size()), n);
  // `open` refers to the entry in `open_`, so a mark that `CountForCut` has just set is already
  // seen here.
  NoteIfCut(open, open.position, wanted, n);
  open.position += n;
  *count = n;
  return 0;
}

int FakeEnv::Write(Handle handle, const void* buffer, std::size_t size) {
  Open& open = open_.at(handle);
  if (const int error = Injected("write", open.path)) return error;
  std::string& contents = Contents(open);
  const auto* bytes = static_cast<const char*>(buffer);
  // Standard streams only grow at their end: position, lock and `diskSpace` play no part.
  if (open.path.empty()) {
    contents.append(bytes, size);
    return 0;
  }
  if (open.path != "temporary" && !open.locked) ++unlockedChanges;
  // A file is written at its position, over the bytes it holds there; only those past its end
  // take room on the disk.
  const std::size_t room = std::max(diskSpace, contents.size());
  // With `diskSpace` 10, 4 bytes held and the position at 4, a write of 8 keeps 6 and returns
  // `kDiskWriteError`.
  const std::size_t kept = room > open.position ? std::min(size, room - open.position) : 0;
  // The string must reach the end of the write first, because `replace` throws if it starts past
  // the end.
  if (contents.size() < open.position + kept) contents.resize(open.position + kept);
  contents.replace(open.position, kept, bytes, kept);
  open.position += kept;
  return kept < size ? kDiskWriteError : 0;
}

int FakeEnv::Rewind(Handle handle, std::int64_t offset) {
  Open& open = open_.at(handle);
  if (const int error = Injected("rewind", open.path)) return error;
  open.position = static_cast<std::size_t>(offset);
  // Moved back, the file is read anew, as one opened again after the cut.
  open.cutUnder = false;
  return 0;
}

int FakeEnv::Close(Handle handle) {
  const Open open = open_.at(handle);
  // A failed close leaves the handle open and uncounted.
  if (const int error = Injected("close", open.path)) return error;
  open_.erase(handle);
  ++closedHandles;
  return 0;
}

int FakeEnv::Map(Handle handle, std::size_t size, const unsigned char** view, std::size_t* count) {
  const Open& open = open_.at(handle);
  const bool regular = open.path.empty() ? standardInputIsRegular : open.path != "temporary";
  // Comes before the fault, so a refusal here uses up none of its countdown.
  if (!mapsFiles || !regular) return kNotMappable;
  if (const int error = Injected("map", open.path)) return error;
  CountForCut(open);
  const std::string& contents = Contents(open);
  *count = std::min(size, contents.size());
  // Compared in two steps so that no sum can overflow: with room for 100 and 60 mapped, a window
  // of 50 is refused because 60 is more than 100 - 50.
  if (*count > mapRoom || mapped_bytes_ > mapRoom - *count) {
    *count = 0;
    return kNoRoom;
  }
  mapped_bytes_ += *count;
  NoteIfCut(open, 0, size, *count);
  auto copy = std::make_unique<unsigned char[]>(std::max<std::size_t>(*count, 1));
  std::copy_n(reinterpret_cast<const unsigned char*>(contents.data()), *count, copy.get());
  *view = copy.get();
  // Moving the pointer does not move the bytes, so the address given to the caller stays the key
  // by which `Unmap` finds the view.
  views_[*view] = View{std::move(copy), *count, false, open.path};
  mostMappedViews = std::max(mostMappedViews, ++mappedViews);
  // Only maps that succeeded are counted. The matching one has already copied the file whole, and
  // is then zeroed with every other window still mapped.
  if (++maps_ == shrinkAfterMap) {
    Contents(open).clear();
    for (auto& [at, mapped] : views_) {
      // Byte by byte, as the pages of a shrunk file go one at a time under a reader.
      for (std::size_t k = 0; k < mapped.count; ++k) mapped.bytes[k] = 0;
      mapped.lost = true;
    }
  }
  return 0;
}

int FakeEnv::Unmap(Handle handle, const unsigned char* view, std::size_t /*count*/) {
  const Open& open = open_.at(handle);
  const auto mapped = views_.find(view);
  if (mapped == views_.end()) throw std::invalid_argument("Unmap of a view not mapped");
  const bool lost = mapped->second.lost;
  if (lost && open.cutUnder) cutMet = true;
  mapped_bytes_ -= mapped->second.count;
  views_.erase(mapped);
  --mappedViews;
  // The window is already gone by now, so even a failed unmap releases its bytes and room. An
  // injected number takes precedence over `kReadFault`.
  if (const int error = Injected("unmap", open.path)) return error;
  return lost ? kReadFault : 0;
}

bool FakeEnv::FileOnDisk(Handle handle, FilePlace* place) {
  Open& open = open_.at(handle);
  // The place is filled in even when the answer is false.
  place->offset = static_cast<std::int64_t>(open.position);
  place->size = static_cast<std::int64_t>(Contents(open).size());
  return open.path.empty() ? standardInputIsRegular : true;
}

bool FakeEnv::IsTerminal(Handle handle) {
  return (handle == kError && standardErrorIsTerminal) ||
         (handle == kInput && standardInputIsTerminal) ||
         (handle == kOutput && standardOutputIsTerminal);
}

const char* FakeEnv::TerminalCodeset() {
  return terminalCodeset.empty() ? nullptr : terminalCodeset.c_str();
}

bool FakeEnv::IdentifyFile(Handle handle, FileIdentity* identity) {
  const Open& open = open_.at(handle);
  if (open.path == "temporary") return false;
  if (!open.path.empty()) return IdentifyFile(open.path.c_str(), identity);
  // A standard stream borrows the identity of the file it is said to be, so it compares equal to
  // that path. Standard error has none.
  const std::string& file = open.stream == Stream::kInput    ? standardInputIs
                            : open.stream == Stream::kOutput ? standardOutputIs
                                                             : std::string();
  return !file.empty() && IdentifyFile(file.c_str(), identity);
}

bool FakeEnv::IdentifyFile(const char* path, FileIdentity* identity) {
  if (files.find(path) == files.end()) return false;
  // `emplace` adds nothing for a known path, so a file keeps the number it got when first asked
  // about.
  const auto [found, added] = identities_.emplace(path, next_identity_);
  if (added) ++next_identity_;
  *identity = {1, found->second};
  return true;
}

bool FakeEnv::IsAppending(Handle handle) { return handle == kOutput && standardOutputAppends; }

bool FakeEnv::ListCurrentDirectory(void (*each)(const char* name, void* context), void* context) {
  for (const auto& [path, bytes] : files) {
    if (path.find('/') == std::string::npos) each(path.c_str(), context);
  }
  return true;
}

bool FakeEnv::CurrentDirectory(char* buffer, std::size_t size) {
  if (currentDirectory.size() >= size) return false;
  std::memcpy(buffer, currentDirectory.c_str(), currentDirectory.size() + 1);
  return true;
}

const char* FakeEnv::Variable(const char* name) {
  const auto found = variables.find(name);
  return found == variables.end() ? nullptr : found->second.c_str();
}

const char* FakeEnv::LoadFunctions(const char* library, const char* const* names, std::size_t count,
                                   LibraryFunction* functions) {
  if (libraries == nullptr) {
    // Kept in a member so that the returned pointer outlives the call. Once set, the same words
    // answer every later load, whichever library it names.
    if (libraryFailure.empty()) {
      libraryFailure = std::string(library) +
                       ": cannot open shared object file: No such file or "
                       "directory";
    }
    return libraryFailure.c_str();
  }
  return libraries->LoadFunctions(library, names, count, functions);
}

void FakeEnv::RestoreOnInterrupt(Handle handle, const char* sequences, std::size_t size,
                                 const char* redraw, std::size_t redraw_size, int column, int row) {
  // Copies the bytes by length, so the caller's buffers need not last, and replaces what an
  // earlier call left.
  onInterrupt = InterruptRestore{handle, std::string(sequences, size),
                                 std::string(redraw, redraw_size), column, row};
}

bool FakeEnv::StartThread(void (*run)(void*), void* argument, std::size_t /*stack*/) {
  if (threadsThatStart <= 0) return false;
  --threadsThatStart;
  // Detached, so nothing here waits for it: `argument` must live until `run` is done with it, and
  // the caller must learn of the end by its own means.
  std::thread([run, argument] { run(argument); }).detach();
  return true;
}

// Unwinds the stack to whoever catches `ExitCalled`. It must be caught on the calling thread,
// since an exception that leaves a `std::thread` ends the whole process.
void FakeEnv::Exit(int code) { throw ExitCalled{code}; }

}  // namespace diz
