/*
 * Checks the streams that the tool reads and writes through: positions and zeros past the end on a
 * TMemoryStream, then opening, creating, closing and failing on real files in temporary folders. A
 * created file lasts only if Close is reached, and a THandleStream reads through the handle of a
 * TFileStream that stays open meanwhile. Failures are compared by kind and message through
 * ExpectRaises.
 */
#include "base/stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/expect_raises.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The division keeps the pattern from repeating every 256 bytes, as position * 7 alone would.
// Bytes 65536 apart differ by 5 or 6, so data taken from the wrong stretch of that size is
// noticed.
std::uint8_t PatternAt(std::uint64_t position) { return static_cast<std::uint8_t>(position * 7 + position / 251); }

TEST(TStream, MovesFreelyAcrossBufferBoundaries) {
  std::vector<std::uint8_t> bytes(300000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternAt(i);
  TMemoryStream stream(bytes);
  // The positions lie on both sides of 65536, just before 131072 and on the last byte, and go
  // backwards as well as forwards, at the end by a single byte.
  for (std::uint64_t position : {0ull, 65535ull, 65536ull, 10ull, 299999ull, 131071ull, 70000ull, 69999ull}) {
    stream.SetPosition(position);
    EXPECT_EQ(stream.ReadByte(), PatternAt(position)) << position;
    // After 299999, the last byte, the second read gives 0, and the position still moves on, to
    // 300001.
    EXPECT_EQ(stream.ReadByte(), position + 1 < bytes.size() ? PatternAt(position + 1) : 0) << position;
    EXPECT_EQ(stream.Position(), position + 2);
  }
}

TEST(TStream, ReadsZerosPastTheEndOfItsSource) {
  const std::vector<std::uint8_t> bytes = {5, 6};
  TMemoryStream stream(bytes);
  EXPECT_EQ(stream.ReadByte(), 5);
  EXPECT_EQ(stream.ReadByte(), 6);
  // More reads than 65536, so the zeros must last beyond one stretch of that size.
  for (int i = 0; i < 70000; ++i) ASSERT_EQ(stream.ReadByte(), 0) << i;
  stream.SetPosition(0xFFFFFFFFull);
  EXPECT_EQ(stream.ReadByte(), 0);
  // Having run past the end is not final: going back finds the real bytes again.
  stream.SetPosition(1);
  EXPECT_EQ(stream.ReadByte(), 6);
}

TEST(TFileStream, ReachesPositionsNear4GiB) {
  TempFolder folder;
  const fs::path file = folder.Path() / "a.spr";
  const std::uint64_t last = 0xFFFFFFFFull;
  {
    std::ofstream out(file, std::ios::binary);
    // Seeking before the first write leaves a gap that need not be stored; the two bytes then end
    // the file at exactly 2^32.
    out.seekp(static_cast<std::streamoff>(last - 1));
    out.put('\x2A').put('\x2B');
  }
  ASSERT_EQ(fs::file_size(file), last + 1);  // a sparse file
  TFileStream stream(file.string(), fmOpenRead);
  stream.SetPosition(last - 1);
  EXPECT_EQ(stream.ReadByte(), 0x2A);
  EXPECT_EQ(stream.ReadByte(), 0x2B);
  // This read is at position 2^32, which 32 bits cannot hold; wrapped around, it would be a read
  // at 0.
  EXPECT_EQ(stream.ReadByte(), 0);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadByte(), 0);
}

TEST(TFileStream, OpensOnlyRegularFilesThatExist) {
  TempFolder folder;
  const fs::path missing = folder.Path() / "missing.pal";
  // A name that does not exist, a folder and an empty name are refused with the same kind of
  // failure.
  for (const std::string& name : {missing.string(), fs::temp_directory_path().string(), std::string()})
    ExpectRaises([&] { TFileStream stream(name, fmOpenRead); }, "EFOpenError", "Cannot open file " + name);
}

TEST(TFileStream, KeepsACreatedFileOnlyOnceClosed) {
  TempFolder folder;
  const fs::path file = folder.Path() / "a.spr";
  const std::vector<std::uint8_t> head = {1, 2, 3}, none, tail = {4, 5};
  {
    // Never closed: the stream is destroyed at the end of the block, and the file goes with it
    // although its bytes were written.
    TFileStream stream(file.string(), fmCreate);
    stream.WriteBuffer({head});
  }
  EXPECT_FALSE(fs::exists(file));
  {
    TFileStream stream(file.string(), fmCreate);
    // The empty piece in the middle adds nothing and does not stop the rest: 3 + 0 + 2 bytes.
    stream.WriteBuffer({head, none, tail});
    stream.Close();
  }
  EXPECT_EQ(ReadFile(file), (Bytes{1, 2, 3, 4, 5}));
}

// Hundreds of inputs open at once, so that their records lie past the first
// few that the backend keeps.
TEST(TFileStream, WritesOverNoFileThatIsOpenForReading) {
  TempFolder folder;
  const Bytes bytes = {1, 2, 3};
  const auto name = [&](int k) { return (folder.Path() / ("a_" + std::to_string(k) + ".bmp")).string(); };
  std::vector<std::unique_ptr<TFileStream>> inputs;
  for (int k = 0; k < 300; ++k) {
    WriteFile(name(k), bytes);
    inputs.push_back(std::make_unique<TFileStream>(name(k), fmOpenRead));
  }
  // The first and the last input, and the neighbors on either side of 64 and of 192.
  const int picked[] = {0, 63, 64, 191, 192, 299};
  for (const int k : picked)
    ExpectRaises([&] { TFileStream stream(name(k), fmCreate); }, "EFCreateError", "Cannot create file " + name(k));
  // Lets go of the inputs before they are read back. The unchanged bytes show that a refused
  // creation did not empty the file first.
  inputs.clear();
  for (const int k : picked) EXPECT_EQ(ReadFile(name(k)), bytes) << name(k);
  // The same name is accepted once nothing holds it open, and its three old bytes are gone.
  TFileStream stream(name(299), fmCreate);
  stream.Close();
  EXPECT_EQ(fs::file_size(name(299)), 0u);
}

TEST(TFileStream, ASecondCloseDoesNothing) {
  TempFolder folder;
  const fs::path file = folder.Path() / "a_0.bmp";
  const Bytes bytes = {1, 2, 3};
  TFileStream stream(file.string(), fmCreate);
  stream.WriteBuffer({bytes});
  stream.Close();
  // The stream must remember that it is closed. Closing the handle again would fail and raise
  // EWriteError, as in AFailingCloseIsAFailedWrite.
  stream.Close();
  EXPECT_EQ(ReadFile(file), bytes);
}

TEST(THandleStream, ReadersOfOneOpenFileKeepTheirOwnPositions) {
  TempFolder folder;
  const fs::path file = folder.Path() / "a.spr";
  Bytes bytes(200000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = PatternAt(i);
  WriteFile(file, bytes);
  TFileStream input(file.string(), fmOpenRead);
  // Both use the handle of `input`, which is declared first and so outlives them. The reads below
  // alternate: if the position belonged to the handle, each would disturb the next.
  THandleStream first(input.Handle()), second(input.Handle());
  first.SetPosition(150000);
  EXPECT_EQ(second.ReadByte(), PatternAt(0));
  EXPECT_EQ(first.ReadByte(), PatternAt(150000));
  EXPECT_EQ(input.ReadByte(), PatternAt(0));
  EXPECT_EQ(second.ReadByte(), PatternAt(1));
  EXPECT_EQ(first.Position(), 150001u);
  second.SetPosition(199999);
  EXPECT_EQ(second.ReadByte(), PatternAt(199999));
  EXPECT_EQ(second.ReadByte(), 0);
}

// A file opened for writing only cannot be read: a read that the system
// refuses, unlike the end of the file, ends the run.
TEST(THandleStream, RaisesAReadErrorForAReadThatTheSystemRefuses) {
  TempFolder folder;
  TFileStream picture((folder.Path() / "a_0.bmp").string(), fmCreate);
  const Bytes bytes = {1, 2, 3};
  picture.WriteBuffer({bytes});
  // The handle is still open and the file has bytes at position 0, so neither a closed handle nor
  // the end of the file can explain the failure.
  THandleStream reader(picture.Handle());
  ExpectRaises([&] { reader.ReadByte(); }, "EReadError", "Stream read error");
}

// Closed behind the stream's back, the file's own close then fails. (That
// a picture whose close fails is removed, the fault tests check, where the
// close itself fails: here the file was closed whole the first time.)
TEST(TFileStream, AFailingCloseIsAFailedWrite) {
  TempFolder folder;
  const fs::path name = folder.Path() / "a_0.bmp";
  TFileStream stream(name.string(), fmCreate);
  const Bytes bytes = {1, 2, 3};
  stream.WriteBuffer({bytes});
  ASSERT_TRUE(os::Close(stream.Handle()));
  ExpectRaises([&] { stream.Close(); }, "EWriteError", "Stream write error");
}

TEST(TFileStream, ReportsAFileThatCannotBeCreated) {
  TempFolder folder;
  // A folder already has the first name; the second lies in a folder that does not exist.
  for (const fs::path& name : {folder.Path(), folder.Path() / "missing" / "a_0.bmp"})
    ExpectRaises([&] { TFileStream stream(name.string(), fmCreate); }, "EFCreateError",
                 "Cannot create file " + name.string());
}

}  // namespace
