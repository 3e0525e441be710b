#include "platform/posix/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <vector>

namespace zeltra::posix {
namespace {

// In a child: closes `closed`, puts /dev/null in place, and checks all three
// descriptors. Exit 0 when they are right, else the number of the first wrong.
int runInChild(const std::vector<int>& closed) {
  struct stat null;
  if (stat("/dev/null", &null) != 0)
    return -1;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    for (int fd : closed)
      close(fd);
    if (!openNullOnClosedStandardDescriptors())
      _exit(10);
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat now;
      if (fstat(fd, &now) != 0)
        _exit(20 + fd);
      bool wasClosed = false;
      for (int c : closed)
        wasClosed = wasClosed || c == fd;
      if (!wasClosed)
        continue;
      int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
      if (!S_ISCHR(now.st_mode) || now.st_rdev != null.st_rdev)
        _exit(30 + fd);
      if (mode != (fd == 0 ? O_RDONLY : O_WRONLY))
        _exit(40 + fd);
    }
    // A file opened now must not take a standard descriptor.
    int next = open("/dev/null", O_RDONLY);
    _exit(next > 2 ? 0 : 50);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, EachClosedOneGetsDevNullAndTheOpenOnesStay) {
  for (std::vector<int> closed : std::initializer_list<std::vector<int>>{
           {}, {0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}, {0, 1, 2}}) {
    std::string which;
    for (int fd : closed)
      which += std::to_string(fd) + " ";
    EXPECT_EQ(runInChild(closed), 0) << "closed: " << which;
  }
}

}  // namespace
}  // namespace zeltra::posix
