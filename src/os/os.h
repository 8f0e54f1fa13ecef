#pragma once
// The seam to the operating system. Everything else in the tool reaches files,
// standard output and its own executable only through these calls; one backend
// per system implements them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The namespace in which a backend defines the calls below: os itself, but
// os::backend in the fault tests' build, where os:: calls count, fail and
// forward to it (tests/support/seam_faults.cpp).
#ifdef OS_SEAM_FAULTS
#define OS_BACKEND os::backend
#else
#define OS_BACKEND os
#endif

namespace os {

using Handle = std::intptr_t;
inline constexpr Handle NoHandle = -1;

// Readies the process for the run, before anything else: a file-size limit
// makes a write fall short, and a write to a pipe that nobody reads fail,
// instead of ending the process; and interrupts are watched for (below; on
// Windows from the moment the program is loaded, before this).
void SetUpProcess();

// The program's arguments, argument 0 being the program itself. Names are
// as the system gives them on POSIX, bytes, and UTF-8 on Windows, whose
// file calls take any name of any length that way.
std::vector<std::string> Arguments(int argc, char** argv);

// Opens an existing regular file for reading only, denying other processes
// access where the system can, and gives its size as it was opened.
// NoHandle if it cannot be opened; a name that is not a regular file (a
// folder, a pipe, a device) is refused without being opened.
Handle OpenRead(const std::string& name, std::uint64_t& size);

// Creates a regular file for writing, or takes an existing one to be
// written over: once closed, it holds exactly what was written. NoHandle on
// failure, and for a name that is not a regular file or that leads to a file
// the process holds open for reading; such a file is left as it was.
Handle Create(const std::string& name);

// Creates a file that does not exist yet; NoHandle if the name exists
// already, whatever it is (a file, a folder, a link, a pipe), or on failure.
Handle CreateNew(const std::string& name);

// Reads up to `size` bytes from `position` and returns how many it read,
// fewer only at the end of the file or once a read has brought in `enough`
// of them: with the size that the file is known to have, it spares the call
// that would only find the end, and a file that grew meanwhile is still
// read on. ReadFailed if the system reports that the read failed.
inline constexpr std::size_t ReadFailed = SIZE_MAX;
std::size_t ReadAt(Handle file, std::uint64_t position, void* buffer, std::size_t size, std::size_t enough);

using Bytes = std::span<const std::uint8_t>;

// Writes the pieces one after another, with one call where the system has
// one; false if the file took fewer bytes.
bool WriteAll(Handle file, std::span<const Bytes> pieces);

// For a file from Create or CreateNew: true once its bytes are stored and it
// is kept; false if closing reported an error, and then the file has been
// discarded already, before it stopped counting as being written. For an
// input: false if closing reported an error.
bool Close(Handle file);

// Discards a file from Create, CreateNew or CreateReplacement that is still
// open, then closes it: emptied through the handle first, so that no other
// name of it keeps any of its bytes, then removed (through a symbolic link
// the link's target; the link stays). It counts as being written until that
// is done.
void Discard(Handle file);

// A file from Create, CreateNew or CreateReplacement counts as being written
// until it is closed whole or discarded: if the process is interrupted (a
// signal that ends a process on POSIX; on Windows Ctrl+C, Ctrl+Break, the
// console closing, logging off or shutting down), the files being written
// are discarded, and the process ends as the interrupt ends it. On POSIX the
// end comes at the next call that creates, writes, closes or discards a
// file, or at EndIfInterrupted, which the run calls as it ends; an interrupt
// that comes while such a call is under way for a file being written waits
// for it to finish (an input's close has nothing for it to wait for).
void EndIfInterrupted();

// For the Python package, which runs the tool's steps inside the
// interpreter (POSIX only): from StartCall to EndCall, SIGINT is noted, and
// handed on to the handler that was in place, unless that one is none or
// ignores it. Once one is noted, the call ends instead of the process:
// where a run would end by it before creating a file or after a write, the
// step throws Interrupted, with the file still its caller's, which
// discards it as a failure's unwinding does; so the call leaves what the
// run would have left. The first of the calls under way clears an
// interrupt that ended earlier ones; the last puts the handler back.
struct Interrupted {};
void StartCall();
void EndCall();
// In such a call, throws Interrupted once one is noted: for a step of the
// package that creates no file, between its pieces of work.
void StopIfInterrupted();

// Removes a name. For a picture written whole that is not to be kept after
// all: a whole picture is nothing broken, so unlike Discard it is not
// emptied first. True once the name is gone (or was gone already); false if
// the system refuses, as Windows does while another process holds the file
// open without sharing it for deletion.
bool Remove(const std::string& name);

// Pictures 0 to count-1 that several threads write at once, in any order,
// each a file from CreateNew, which the run made: from StartOutOfOrder to
// EndOutOfOrder an interrupt discards the pictures being written and also
// removes those closed whole past the first that is not, so that it leaves
// pictures 0 to N-1 and none after, as writing them one by one would.
// NumberOutOfOrder tells that `file`, just created as `name`, is picture
// `number`; both it and StartOutOfOrder may throw std::bad_alloc.
void StartOutOfOrder(std::size_t count);
void NumberOutOfOrder(Handle file, std::size_t number, const std::string& name);
void EndOutOfOrder();

// The number of processors that the process may run on.
unsigned UsableProcessors();

// Writes the pieces from `position` of the file on, as WriteAll does.
bool WriteAllAt(Handle file, std::uint64_t position, std::span<const Bytes> pieces);
// Has the system start writing out to the disk the `size` bytes from
// `position` of a file made by CreateReplacement, without waiting for them;
// false where it has no way to. Only a hint: the bytes are written either way.
bool StartWritingOut(Handle file, std::uint64_t position, std::uint64_t size);

// Creates the file that is to take the place of `target`, a regular file or
// a name that does not exist yet, in its folder, open for reading back what
// has been written as well as for writing: from its creation on with
// what the system keeps of a file besides its bytes that the old one has and
// the process may give it (on POSIX its mode, and its owner and group where
// the process may; on Windows its attributes, access rights and creation
// time). Unnamed until CloseReplacing where the system can (Linux's
// O_TMPFILE; on Windows a name that goes as its handle closes), so that a
// process killed outright leaves nothing; else under a temporary name beside
// it (TemporaryName). NoHandle on failure, for a target that cannot be
// looked at or is not a regular file, and on Windows for a read-only one,
// which Windows does not let anything replace.
Handle CreateReplacement(const std::string& target);

// Closes a file from CreateReplacement and puts it in the place of `target`,
// which then holds it whole at once and never a part of it. Until then the
// file counts as being written, so an interrupt discards it. On failure the
// file is discarded and the target left as it was; std::bad_alloc comes, if
// at all, before the file is touched.
enum class Replaced { Yes, NotStored, NotRenamed };
Replaced CloseReplacing(Handle file, const std::string& target);

// The name of the file that `name` leads to through symbolic links, or
// `name` itself where it names no existing file: a name for the file calls
// (on Windows in the long form, "\\?\C:\..."), not one to show.
std::string LinkTarget(const std::string& name);

// Adds the names in the folder `folder`, or in the current one for an empty
// name, without "." and "..", to `names`: every one of them, or NotOpened
// where the folder cannot be listed at all, or NotRead where the system
// reports a failure while listing it, and the names are then not all there.
enum class Listed { Whole, NotOpened, NotRead };
Listed FolderNames(const std::string& folder, std::vector<std::string>& names);

// Writes the bytes to standard output unchanged.
void WriteStdout(const void* data, std::size_t size);

// Writes one line of text to standard error, ended as the system ends lines
// of text: LF on POSIX, CR LF on Windows.
void WriteStderrLine(std::string_view line);

// The path of the running executable, or empty if it cannot be told.
std::string ExecutablePath();

// The tool's text, names included, as the failure report writes it: on
// POSIX unchanged; on Windows in the process's ANSI code page, as the report
// has always been, with "?" for a character that the code page lacks.
std::string ReportText(std::string_view text);

// Whether `byte` starts a character of two bytes in ReportText's text: never
// on POSIX; on Windows, by the process's ANSI code page, whose double-byte
// ones (932, 936, 949, 950) have second bytes such as 0x5C, the byte of "\".
bool IsLeadByte(std::uint8_t byte);

// The characters that end the name of a folder in a path: "/" on POSIX,
// where a backslash is an ordinary character; on Windows "\", "/" and the
// ":" of a drive ("C:hero.spr" is hero.spr in the drive's current folder).
std::string_view FolderSeparators();

// Whether two names of entries of one folder name the same entry, as the
// file system matches them: byte for byte on POSIX; on Windows by the
// system's own comparison, which ignores case.
bool SameFileName(std::string_view a, std::string_view b);

// The position of a code address within the executable, as its symbol
// tables count it, so that the debugger's tools can name the function.
std::uintptr_t CodeOffset(const void* address);

}  // namespace os
