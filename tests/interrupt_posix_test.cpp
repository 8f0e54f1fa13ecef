// An interrupt while several threads write pictures out of frame order
// leaves what writing them one by one would: the pictures before the first
// not finished, and nothing the run did not make is removed.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "os/os.h"
#include "support/fixtures.h"
#include "support/pictures_out_of_order.h"

namespace {

TEST(Interrupt, TakesBackThePicturesOfThreadsPastTheFirstNotFinished) {
  TempFolder folder;
  const std::string prefix = folder.Path().string() + "/";
  EXPECT_EXIT(
      {
        os::SetUpProcess();
        if (!LeavePicturesOutOfOrder(prefix)) std::_Exit(2);
        std::raise(SIGTERM);
        os::EndIfInterrupted();
        std::_Exit(3);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(FolderNames(folder.Path()), NamesLeftByTheInterrupt);
  EXPECT_EQ(ReadFile(folder.Path() / "5.bmp"), Bytes({'o', 'l', 'd'}));
}

}  // namespace
