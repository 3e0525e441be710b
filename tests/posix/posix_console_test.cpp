#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "temp_dir.h"

namespace zeltra::posix {
namespace {

using test::TempDir;

const uint8_t* bytesOf(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(PosixConsole, KnowsACharacterDeviceFromAFileAndAPipe) {
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  EXPECT_TRUE(PosixConsole(null).isCharacterDevice());
  close(null);

  TempDir dir;
  int file = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(PosixConsole(file).isCharacterDevice());
  close(file);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(PosixConsole(pipeEnds[1]).isCharacterDevice());
  close(pipeEnds[0]);
  close(pipeEnds[1]);

  EXPECT_FALSE(PosixConsole(-1).isCharacterDevice());
}

TEST(PosixConsole, WritesEverythingThroughAFullPipe) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // A pipe smaller than one write forces short writes.
  fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
  std::string received;
  std::thread reader([&] {
    char chunk[1000];
    ssize_t got;
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
      received.append(chunk, static_cast<size_t>(got));
  });
  std::string text;
  for (int k = 0; text.size() < 60000; ++k)
    text += std::to_string(k) + ",";
  PosixConsole console(pipeEnds[1]);
  EXPECT_TRUE(console.write(bytesOf(text), static_cast<uint16_t>(text.size())));
  close(pipeEnds[1]);
  reader.join();
  close(pipeEnds[0]);
  EXPECT_EQ(received, text);
}

TEST(PosixConsole, ReportsAFailedWrite) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  // Without a reader the write fails with EPIPE once SIGPIPE is ignored.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  EXPECT_FALSE(PosixConsole(pipeEnds[1]).write(bytesOf("x"), 1));
  sigaction(SIGPIPE, &previous, nullptr);
  close(pipeEnds[1]);

  EXPECT_FALSE(PosixConsole(-1).write(bytesOf("x"), 1));
}

}  // namespace
}  // namespace zeltra::posix
