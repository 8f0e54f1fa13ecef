#include "support/seam_faults.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "os/os.h"

#ifndef OS_SEAM_FAULTS
#error "the seam's faults wrap the backend of a build with OS_SEAM_FAULTS"
#endif

// The backend's calls, each of the type of its os:: call.
namespace os::backend {
decltype(os::SetUpProcess) SetUpProcess;
decltype(os::Arguments) Arguments;
decltype(os::OpenRead) OpenRead;
decltype(os::Create) Create;
decltype(os::CreateNew) CreateNew;
decltype(os::ReadAt) ReadAt;
decltype(os::WriteAll) WriteAll;
decltype(os::Close) Close;
decltype(os::Discard) Discard;
decltype(os::EndIfInterrupted) EndIfInterrupted;
decltype(os::Remove) Remove;
decltype(os::StartOutOfOrder) StartOutOfOrder;
decltype(os::NumberOutOfOrder) NumberOutOfOrder;
decltype(os::EndOutOfOrder) EndOutOfOrder;
decltype(os::UsableProcessors) UsableProcessors;
decltype(os::WriteAllAt) WriteAllAt;
decltype(os::StartWritingOut) StartWritingOut;
decltype(os::CreateReplacement) CreateReplacement;
decltype(os::CloseReplacing) CloseReplacing;
decltype(os::LinkTarget) LinkTarget;
decltype(os::FolderNames) FolderNames;
decltype(os::SameFileName) SameFileName;
decltype(os::WriteStdout) WriteStdout;
decltype(os::WriteStderrLine) WriteStderrLine;
decltype(os::ExecutablePath) ExecutablePath;
decltype(os::ReportText) ReportText;
decltype(os::IsLeadByte) IsLeadByte;
decltype(os::FolderSeparators) FolderSeparators;
decltype(os::CodeOffset) CodeOffset;
}  // namespace os::backend

namespace seam {

namespace {

struct {
  std::mutex Lock;
  bool Armed = false;
  std::size_t FailAt = 0;
  std::optional<Call> FailKind;
  Failure How = Failure::Error;
  std::thread::id Arming;
  std::vector<CallMade> Calls;
  // The handles given out while armed: the name each was opened under, and
  // whether it is being written.
  std::map<os::Handle, std::pair<std::string, bool>> Handles;
  std::optional<std::pair<Call, std::string>> Held;
  bool FileWritten = false;  // since Arm
  std::condition_variable Written;
} State;

// Counts the call, on the file named `name` or opened as `file`; whether it
// is the one to fail. Nothing is allocated unless armed, so that the test of
// allocations counts the tool's alone.
bool Fails(Call kind, const std::string* name, os::Handle file = os::NoHandle) {
  const std::lock_guard hold(State.Lock);
  if (!State.Armed) return false;
  std::string shown;
  if (name) {
    shown = *name;
  } else {
    // A handle opened before Arm is not in the map and is logged by its number, as in "handle 7".
    const auto known = State.Handles.find(file);
    shown = known != State.Handles.end() ? known->second.first : "handle " + std::to_string(file);
  }
  // This call's number is one more than the calls logged so far: with FailAt 3, the third call
  // finds two entries and 2 + 1 matches. An empty FailKind equals no kind. Counting and logging
  // under one lock gives calls from different threads distinct numbers.
  const bool fails = State.Calls.size() + 1 == State.FailAt || State.FailKind == kind;
  State.Calls.push_back({kind, std::move(shown), std::this_thread::get_id() == State.Arming, fails});
  return fails;
}

bool Fails(Call kind, const std::string& name) { return Fails(kind, &name); }
bool Fails(Call kind, os::Handle file) { return Fails(kind, nullptr, file); }

void HoldIfChosen(Call kind, const std::string& name) {
  std::unique_lock hold(State.Lock);
  if (!State.Armed || !State.Held || State.Held->first != kind || State.Held->second != name) return;
  State.Held.reset();
  State.Written.wait_for(hold, std::chrono::minutes(1), [] { return State.FileWritten; });
}

void NoteFileWritten() {
  {
    const std::lock_guard hold(State.Lock);
    State.FileWritten = true;
  }
  State.Written.notify_all();
}

// Read only once Fails has chosen the call, by those calls that can fail in more than one way.
Failure How() {
  const std::lock_guard hold(State.Lock);
  return State.How;
}

// Returns the handle unchanged, so that it can wrap the backend's call. A failed open is not
// recorded.
os::Handle Opened(os::Handle file, const std::string& name, bool written) {
  const std::lock_guard hold(State.Lock);
  if (file != os::NoHandle && State.Armed) State.Handles[file] = {name, written};
  return file;
}

// Forgets a handle that is closed; whether it was being written.
bool Closed(os::Handle file) {
  // Works whether armed or not. A handle that is not in the map counts as not being written, so a
  // failed close of it goes to backend::Close.
  const std::lock_guard hold(State.Lock);
  const auto known = State.Handles.find(file);
  if (known == State.Handles.end()) return false;
  const bool written = known->second.second;
  State.Handles.erase(known);
  return written;
}

}  // namespace

// Lets a test run through each way in which a call of this kind can fail; the two kinds named here
// report two different results.
std::vector<Failure> FailuresOf(Call kind) {
  if (kind == Call::CloseReplacing || kind == Call::FolderNames) return {Failure::Error, Failure::PartWay};
  return {Failure::Error};
}

void Arm(std::size_t number, Failure failure) {
  const std::lock_guard hold(State.Lock);
  State.Armed = true;
  State.FailAt = number;
  State.FailKind.reset();
  State.How = failure;
  State.Arming = std::this_thread::get_id();
  State.Calls.clear();
  State.Handles.clear();
  State.Held.reset();
  State.FileWritten = false;
}

void HoldUntilAFileIsWritten(Call kind, const std::string& name) {
  const std::lock_guard hold(State.Lock);
  State.Held.emplace(kind, name);
}

// Adds to the call chosen by Arm and does not replace it: a call fails if either its number or its
// kind matches.
void FailEvery(Call kind) {
  const std::lock_guard hold(State.Lock);
  State.FailKind = kind;
}

// Moves the log out, so a second call without a new Arm does not give it again.
std::vector<CallMade> Disarm() {
  const std::lock_guard hold(State.Lock);
  State.Armed = false;
  return std::move(State.Calls);
}

}  // namespace seam

namespace os {

using seam::Call;
using seam::Fails;

void SetUpProcess() { backend::SetUpProcess(); }

// The runs in a test's process take the arguments that the test gives them
// as main takes them; the Windows backend would split the test's own
// command line instead.
std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

// When the call is chosen to fail, the backend is not reached and `size` keeps the value it had.
Handle OpenRead(const std::string& name, std::uint64_t& size) {
  return Fails(Call::OpenRead, name) ? NoHandle : seam::Opened(backend::OpenRead(name, size), name, false);
}

// The true marks the handle as being written, which makes a failed Close discard the file.
Handle Create(const std::string& name) {
  return Fails(Call::Create, name) ? NoHandle : seam::Opened(backend::Create(name), name, true);
}

Handle CreateNew(const std::string& name) {
  seam::HoldIfChosen(Call::CreateNew, name);
  return Fails(Call::CreateNew, name) ? NoHandle : seam::Opened(backend::CreateNew(name), name, true);
}

std::size_t ReadAt(Handle file, std::uint64_t position, void* buffer, std::size_t size, std::size_t enough) {
  return Fails(Call::ReadAt, file) ? ReadFailed : backend::ReadAt(file, position, buffer, size, enough);
}

// Fails stands on the left so that the call is counted in either case, and so that nothing is
// written when it fails.
bool WriteAll(Handle file, std::span<const Bytes> pieces) {
  return !Fails(Call::WriteAll, file) && backend::WriteAll(file, pieces);
}

bool Close(Handle file) {
  const bool fails = Fails(Call::Close, file);
  const bool written = seam::Closed(file);
  if (!fails) {
    const bool closed = backend::Close(file);
    if (closed && written) seam::NoteFileWritten();
    return closed;
  }
  if (written) {
    backend::Discard(file);
  } else {
    backend::Close(file);
  }
  return false;
}

void Discard(Handle file) {
  // Not counted, but the handle must still be forgotten, or its name would stay with a number that
  // may be used again.
  seam::Closed(file);
  backend::Discard(file);
}

void EndIfInterrupted() { backend::EndIfInterrupted(); }

bool Remove(const std::string& name) { return !Fails(Call::Remove, name) && backend::Remove(name); }

void StartOutOfOrder(std::size_t count) { backend::StartOutOfOrder(count); }

void NumberOutOfOrder(Handle file, std::size_t number, const std::string& name) {
  backend::NumberOutOfOrder(file, number, name);
}

void EndOutOfOrder() { backend::EndOutOfOrder(); }

unsigned UsableProcessors() { return backend::UsableProcessors(); }

bool WriteAllAt(Handle file, std::uint64_t position, std::span<const Bytes> pieces) {
  return !Fails(Call::WriteAllAt, file) && backend::WriteAllAt(file, position, pieces);
}

bool StartWritingOut(Handle file, std::uint64_t position, std::uint64_t size) {
  return backend::StartWritingOut(file, position, size);
}

// The handle is recorded under the target's name, so later writes to the replacement are logged as
// writes to the target.
Handle CreateReplacement(const std::string& target) {
  return Fails(Call::CreateReplacement, target) ? NoHandle
                                                : seam::Opened(backend::CreateReplacement(target), target, true);
}

// Counted on the handle, so the log shows the name that CreateReplacement was given. Both failures
// discard the file and differ only in the result returned.
Replaced CloseReplacing(Handle file, const std::string& target) {
  const bool fails = Fails(Call::CloseReplacing, file);
  seam::Closed(file);
  if (!fails) return backend::CloseReplacing(file, target);
  backend::Discard(file);
  return seam::How() == seam::Failure::PartWay ? Replaced::NotStored : Replaced::NotRenamed;
}

std::string LinkTarget(const std::string& name) {
  return Fails(Call::LinkTarget, name) ? name : backend::LinkTarget(name);
}

// A failure made here leaves `names` untouched, with PartWay as with Error.
Listed FolderNames(const std::string& folder, std::vector<std::string>& names) {
  if (!Fails(Call::FolderNames, folder)) return backend::FolderNames(folder, names);
  return seam::How() == seam::Failure::PartWay ? Listed::NotRead : Listed::NotOpened;
}

bool SameFileName(std::string_view a, std::string_view b) { return backend::SameFileName(a, b); }

void WriteStdout(const void* data, std::size_t size) { backend::WriteStdout(data, size); }

void WriteStderrLine(std::string_view line) { backend::WriteStderrLine(line); }

std::string ExecutablePath() { return Fails(Call::ExecutablePath, "") ? std::string() : backend::ExecutablePath(); }

std::string ReportText(std::string_view text) { return backend::ReportText(text); }

bool IsLeadByte(std::uint8_t byte) { return backend::IsLeadByte(byte); }

std::string_view FolderSeparators() { return backend::FolderSeparators(); }

std::uintptr_t CodeOffset(const void* address) { return backend::CodeOffset(address); }

}  // namespace os
